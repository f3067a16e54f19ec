// A footswitch of the pedal view: a round hit area that reports its press and, on release, how long it was held.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace VaelUI
{
class Footswitch : public juce::Component
{
public:
    Footswitch();

    std::function<void()> onPress;
    /** Called with the seconds the switch was held down. */
    std::function<void (double)> onRelease;
    /** The high-resolution clock in milliseconds; tests may replace it. */
    std::function<double()> clock;

    bool isPressed() const noexcept { return pressed; }

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    bool pressed = false;
    double pressMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Footswitch)
};
} // namespace VaelUI
