// The small OUTPUT level knob of the header, with its label and value beside it.
#pragma once

#include "BoundParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace VaelUI
{
class OutputKnob : public juce::Component
{
public:
    explicit OutputKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID = "output");

    juce::RangedAudioParameter& getParameter() const noexcept { return bound.getParameter(); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    /** Back to 0 dB, which is where a level knob rests, whatever the parameter's default. */
    void mouseDoubleClick (const juce::MouseEvent& event) override;

    static constexpr float kPixelsPerRange = 200.0f;

private:
    BoundParameter bound;
    float dragStartValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputKnob)
};
} // namespace VaelUI
