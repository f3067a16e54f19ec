// The BYPASS pill with its lamp.
#pragma once

#include "BoundParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace VaelUI
{
// A press anywhere on the pill flips the parameter through the binding, whose callback repaints
// it; lamp and wording are read from the parameter, so no separate state can drift.
class BypassButton : public juce::Component
{
public:
    explicit BypassButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID = "bypass");

    juce::RangedAudioParameter& getParameter() const noexcept { return bound.getParameter(); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    BoundParameter bound;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassButton)
};
} // namespace VaelUI
