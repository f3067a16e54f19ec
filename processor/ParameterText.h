// The text forms of the float parameters, both directions, on plain (denormalised) values.
#pragma once

#include <juce_core/juce_core.h>

namespace ParameterText
{
juce::String percentText (float value);
float percentFromText (const juce::String& text);

juce::String toneText (float value);
float toneFromText (const juce::String& text);

// Display only: reading back is the framework's default (the leading number).
juce::String decibelText (float value);

juce::String ratioText (float value);
float ratioFromText (const juce::String& text);

juce::String shapeText (float value);
float shapeFromText (const juce::String& text);

juce::String speedText (float value);
float speedFromText (const juce::String& text);

juce::String timeText (float seconds);
float timeFromText (const juce::String& text);
} // namespace ParameterText
