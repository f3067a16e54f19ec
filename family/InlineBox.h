// A message box drawn inside its owner (the editor) over a veil, from the palette and the kit's fonts.
#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace tovu::family
{
/** A child of the component it covers, never a window of its own: a host has no window of ours to stack,
    place or focus, and the box keeps the editor's zoom. Modal while shown (see InlineBoxes::present); a
    button ends the modal state with its result, Return and Escape press the buttons given those keys. */
class InlineBox : public juce::Component
{
public:
    InlineBox (const Palette* palette, const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon);
    ~InlineBox() override;

    /** A one-line text field under the message; at most one per box. */
    void addTextEditor (const juce::String& name, const juce::String& initialText);
    /** A button at the bottom right, in the order added; the keys (may be invalid) press it too. */
    void addButton (const juce::String& text, int result, const juce::KeyPress& key = {}, const juce::KeyPress& otherKey = {});

    juce::TextEditor* getTextEditor (const juce::String& name) const;
    juce::Button* getButton (const juce::String& text) const;
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    juce::MessageBoxIconType getIconType() const noexcept { return icon; }

    /** The card in the box's own coordinates (the rest is the veil). */
    juce::Rectangle<int> getCardBounds() const noexcept { return card; }

    static constexpr int kMaxCardWidth = 520, kMinCardWidth = 360, kMargin = 22, kIconSize = 30;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void inputAttemptWhenModal() override {}

private:
    struct BoxButton;
    void layOut();

    const Palette& palette;
    juce::String title, message;
    juce::MessageBoxIconType icon;
    juce::TextLayout messageLayout;
    juce::Rectangle<int> card;
    juce::Rectangle<float> titleArea, messageArea, iconArea;
    std::unique_ptr<juce::TextEditor> field;
    std::vector<std::unique_ptr<BoxButton>> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineBox)
};
} // namespace tovu::family
