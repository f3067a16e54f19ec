// The one way an editor shows its message boxes: inside itself (see InlineBox).
#pragma once

#include "InlineBox.h"

#include <functional>
#include <memory>
#include <vector>

namespace tovu::family
{
/** Shows boxes over its owner, and owns those it shows. A member of its owner: the boxes still open close
    with it, without answering. */
class InlineBoxes
{
public:
    /** The palette must outlive the boxes. */
    InlineBoxes (juce::Component& owner, const Palette* palette);
    ~InlineBoxes();

    /** A box with the options' title, message, icon and buttons. The callback (may be empty) is given the
        framework's numbering: 0 for a single button; 1 for the first of two or three, 0 for the last, 2 for
        the middle one. Return presses the first button, Escape the last. */
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> callback);

    /** An empty box for a caller that adds its own field and buttons and keeps it; it already lies hidden
        over the owner. Show it with present. */
    std::unique_ptr<InlineBox> create (const juce::String& title, const juce::String& message,
                                       juce::MessageBoxIconType icon) const;

    /** Shows a box made by create over the whole of its owner, modal, with the keyboard focus in its text
        field (on the box when it has none). */
    static void present (InlineBox& box, std::function<void (int)> callback);

    /** The boxes shown by show that are still open, oldest first. */
    std::vector<InlineBox*> getOpenBoxes() const;

private:
    void close (InlineBox* box);

    juce::Component& owner;
    const Palette* palette;
    std::vector<std::unique_ptr<InlineBox>> open;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InlineBoxes)
};
} // namespace tovu::family
