// The switch parameter: a host's float is snapped at 0.5 and only the bool is kept.
#include "SnappedBool.h"

namespace tovu
{
// The host's normalised float becomes a single atomic bool here, and each way out maps that bool
// back to exactly 0 or 1. Writing and display share the 0.5 threshold, so 0.49 is stored and shown
// as off and 0.5 as on. The two conversion functions from the attributes take precedence when set;
// otherwise built-in words are used.
SnappedBool::SnappedBool (const juce::ParameterID& parameterID,
                          const juce::String& parameterName,
                          bool defaultValue,
                          const juce::AudioParameterBoolAttributes& attributes)
    : RangedAudioParameter (parameterID, parameterName, attributes.getAudioProcessorParameterWithIDAttributes()),
      value (defaultValue),
      defaultState (defaultValue),
      boolToText (attributes.getStringFromValueFunction()),
      textToBool (attributes.getValueFromStringFunction())
{
}

SnappedBool::~SnappedBool() = default;

float SnappedBool::getValue() const
{
    return get() ? 1.0f : 0.0f;
}

void SnappedBool::setValue (float newValue)
{
    // Relaxed order is enough because the flag publishes no other data. A NaN fails the comparison
    // and is stored as off.
    value.store (newValue >= 0.5f, std::memory_order_relaxed);
}

float SnappedBool::getDefaultValue() const
{
    return defaultState ? 1.0f : 0.0f;
}

int SnappedBool::getNumSteps() const
{
    return 2;
}

juce::String SnappedBool::getText (float normalisedValue, int maximumStringLength) const
{
    const bool on = normalisedValue >= 0.5f;
    if (boolToText)
        return boolToText (on, maximumStringLength);
    return on ? "On" : "Off";
}

float SnappedBool::getValueForText (const juce::String& text) const
{
    if (textToBool)
        return textToBool (text) ? 1.0f : 0.0f;

    // getIntValue reads the leading whole number, so "2" and "-1" mean on, while "0.7" gives 0 and
    // means off. Unknown words are off too.
    const auto word = text.trim();
    const bool on = word.getIntValue() != 0
                    || word.equalsIgnoreCase ("on")
                    || word.equalsIgnoreCase ("true")
                    || word.equalsIgnoreCase ("yes");
    return on ? 1.0f : 0.0f;
}
} // namespace tovu
