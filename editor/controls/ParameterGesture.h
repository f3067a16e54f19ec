// A parameter write without a control: one complete change gesture, skipped when the change is too small to matter.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

namespace VaelUI
{
// Hosts record every gesture; a change below this in the normalised value is no change.
constexpr float kMinimumNormalisedChange = 1.0e-6f;

/** Sets a normalised value (limited to 0..1) as one begin, set and end gesture; returns whether it wrote. */
inline bool writeNormalised (juce::RangedAudioParameter& parameter, float normalised)
{
    normalised = juce::jlimit (0.0f, 1.0f, normalised);
    if (std::abs (parameter.getValue() - normalised) < kMinimumNormalisedChange)
        return false;
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
    return true;
}
} // namespace VaelUI
