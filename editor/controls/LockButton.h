// The small padlock beside MIX that holds the mix while presets change.
#pragma once

#include "BoundParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace VaelUI
{
class LockButton : public juce::Component
{
public:
    explicit LockButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID = "mixLock");

    juce::RangedAudioParameter& getParameter() const noexcept { return bound.getParameter(); }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

private:
    BoundParameter bound;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LockButton)
};
} // namespace VaelUI
