// Parameter writes as the editor makes them: one complete change gesture, skipped when the change is too small to matter.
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

/** Sets a plain value, snapped to the parameter's range, through its attachment as one complete gesture;
    returns whether it wrote. */
inline bool writePlain (juce::ParameterAttachment& attachment, const juce::RangedAudioParameter& parameter, float plain)
{
    const auto snapped = parameter.getNormalisableRange().snapToLegalValue (plain);
    if (std::abs (parameter.getValue() - parameter.convertTo0to1 (snapped)) < kMinimumNormalisedChange)
        return false;
    attachment.setValueAsCompleteGesture (snapped);
    return true;
}
} // namespace VaelUI
