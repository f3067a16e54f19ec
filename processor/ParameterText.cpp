// The text forms: what hosts and the editor show for a value, and what a typed text means.
#include "ParameterText.h"

#include <cmath>

namespace
{
const char* const kDigits = "0123456789.";
const char* const kSignedDigits = "0123456789.-";

// Everything but the allowed characters is dropped first, so "45%" and "x0.5" read as numbers.
float numberIn (const juce::String& text, const char* allowed)
{
    return text.retainCharacters (allowed).getFloatValue();
}
} // namespace

namespace ParameterText
{
juce::String percentText (float value)
{
    return juce::String (juce::roundToInt (100.0f * value)) + "%";
}

float percentFromText (const juce::String& text)
{
    return juce::jlimit (0.0f, 1.0f, numberIn (text, kSignedDigits) / 100.0f);
}

juce::String toneText (float value)
{
    const int amount = juce::roundToInt (100.0f * std::abs (value));
    if (amount == 0)
        return "neutral";
    return (value < 0.0f ? "dark " : "bright ") + juce::String (amount);
}

float toneFromText (const juce::String& text)
{
    const float n = numberIn (text, kSignedDigits);
    const float amount = juce::jmin (std::abs (n) / 100.0f, 1.0f);
    if (text.containsIgnoreCase ("dark"))
        return -amount;
    if (text.containsIgnoreCase ("bright"))
        return amount;
    return juce::jlimit (-1.0f, 1.0f, n / 100.0f);
}

juce::String decibelText (float value)
{
    // Values within a rounding step of zero show as "0.0 dB", never as "-0.0 dB".
    const float shown = std::abs (value) < 0.05f ? 0.0f : value;
    return (value > 0.05f ? "+" : "") + juce::String (shown, 1) + " dB";
}

juce::String ratioText (float value)
{
    return "x" + juce::String (value, value < 1.0f ? 2 : 1);
}

float ratioFromText (const juce::String& text)
{
    return juce::jlimit (0.25f, 4.0f, numberIn (text, kDigits));
}

juce::String shapeText (float value)
{
    const float distance = std::abs (value - 0.5f);
    if (distance < 0.005f)
        return "soft";
    return (value < 0.5f ? "hard " : "thin ") + juce::String (juce::roundToInt (200.0f * distance));
}

float shapeFromText (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    const float n = juce::jlimit (0.0f, 100.0f, numberIn (lower, kDigits)) / 200.0f;
    if (lower.contains ("hard") || lower.contains ("-"))
        return 0.5f - n;
    if (lower.contains ("thin"))
        return 0.5f + n;
    return 0.5f;
}

juce::String speedText (float value)
{
    if (std::abs (value) < 0.01f)
        return "stopped";
    return (value < 0.0f ? "back x" : "x") + juce::String (std::abs (value), 2);
}

float speedFromText (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    if (lower.contains ("stop"))
        return 0.0f;
    const float n = juce::jlimit (0.0f, 2.0f, numberIn (lower, kDigits));
    return (lower.contains ("back") || lower.contains ("-")) ? -n : n;
}

juce::String timeText (float seconds)
{
    if (seconds < 1.0f)
        return juce::String (juce::roundToInt (1000.0f * seconds)) + " ms";
    return juce::String (seconds, 2) + " s";
}

float timeFromText (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    const float n = numberIn (lower, kDigits);
    if (lower.contains ("ms"))
        return n / 1000.0f;
    if (lower.contains ("s"))
        return n;
    // A bare number up to the longest release is seconds; anything larger must mean milliseconds.
    return n <= 8.0f ? n : n / 1000.0f;
}
} // namespace ParameterText
