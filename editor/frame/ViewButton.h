// The footer's switch between the full view and the pedal view.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace VaelUI
{
class ViewButton : public juce::Component
{
public:
    ViewButton();

    std::function<void()> onClick;
    /** True while the pedal view is shown: the button then leads back to the full view. */
    bool pedalLabel = false;

    juce::String getText() const { return pedalLabel ? "FULL VIEW" : "PEDAL"; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewButton)
};
} // namespace VaelUI
