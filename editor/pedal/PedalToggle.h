// One three-way toggle of the pedal view: a click on a label picks that position, elsewhere steps it; it draws nothing.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace VaelUI
{
class PedalToggle : public juce::Component
{
public:
    /** index 0..2 picks the toggle's column of label boxes. */
    explicit PedalToggle (int index);

    /** The position shown (0..2, top to bottom) and the setter a click calls. getPosition hides the
        component's own: use getBounds().getPosition() for the top left. */
    std::function<int()> getPosition;
    std::function<void (int)> setPosition;

    int getIndex() const noexcept { return index; }

    /** The click box of a position's label, in the view's coordinates. */
    static juce::Rectangle<float> labelBox (int toggleIndex, int position);

    /** Remembers the position the view last drew; true when that differs and is now updated. */
    bool noteShown (int position);

    void mouseDown (const juce::MouseEvent& event) override;

    static constexpr int kPositions = 3;

private:
    const int index;
    int shownPosition = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PedalToggle)
};
} // namespace VaelUI
