// The text forms in both directions, as tables of value and text.
#include "processor/ParameterText.h"

#include <gtest/gtest.h>

using namespace ParameterText;

namespace
{
// Tables of value and text drive the formatters and parsers one case at a time through expectShown
// and expectRead. The two directions are not mirror images: showing rounds, while reading also
// takes other spellings, bare numbers and values beyond the range, which it clamps.
struct Shown
{
    float value;
    const char* text;
};

struct Read
{
    const char* text;
    float value;
};

void expectShown (juce::String (*toText) (float), std::initializer_list<Shown> cases)
{
    for (const auto& c : cases)
        EXPECT_EQ (toText (c.value), juce::String (juce::CharPointer_UTF8 (c.text))) << "value " << c.value;
}

void expectRead (float (*fromText) (const juce::String&), std::initializer_list<Read> cases)
{
    for (const auto& c : cases)
        EXPECT_NEAR (fromText (c.text), c.value, 1.0e-6f) << "text \"" << c.text << "\"";
}
} // namespace

TEST (ParameterText, Percent)
{
    expectShown (percentText, { { 0.456f, "46%" }, { 0.0f, "0%" }, { 1.0f, "100%" }, { 0.015f, "2%" } });
    expectRead (percentFromText, { { "45", 0.45f }, { "45%", 0.45f }, { "150", 1.0f }, { "-20", 0.0f }, { "", 0.0f }, { "abc", 0.0f } });
}

// 0.004 rounds to 0 percent and so loses its word. When a word is given it sets the direction, so
// "dark -40" equals "dark 40".
TEST (ParameterText, Tone)
{
    expectShown (toneText, { { 0.0f, "neutral" }, { -0.4f, "dark 40" }, { 0.25f, "bright 25" }, { 0.004f, "neutral" }, { -1.0f, "dark 100" } });
    expectRead (toneFromText, { { "DARK 40", -0.4f }, { "bright 120", 1.0f }, { "-30", -0.3f }, { "Bright 25", 0.25f },
                                { "dark -40", -0.4f }, { "neutral", 0.0f }, { "250", 1.0f } });
}

// The sign is chosen after rounding, so -0.04 shows no minus.
TEST (ParameterText, Decibel)
{
    expectShown (decibelText, { { 0.03f, "0.0 dB" }, { 3.0f, "+3.0 dB" }, { -6.0f, "-6.0 dB" }, { -0.04f, "0.0 dB" },
                                { -24.0f, "-24.0 dB" }, { 12.0f, "+12.0 dB" } });
}

TEST (ParameterText, Ratio)
{
    expectShown (ratioText, { { 1.0f, "x1.0" }, { 0.5f, "x0.50" }, { 2.5f, "x2.5" }, { 0.25f, "x0.25" }, { 4.0f, "x4.0" } });
    expectRead (ratioFromText, { { "x0.5", 0.5f }, { "10", 4.0f }, { "0.1", 0.25f }, { "x2", 2.0f } });
}

// Each side of 0.5 spans 100 steps: "hard 50" is 0.5 - 50 / 200 = 0.25. A bare negative number
// reads as hard, but a bare 40 stays at 0.5.
TEST (ParameterText, Shape)
{
    expectShown (shapeText, { { 0.5f, "soft" }, { 0.25f, "hard 50" }, { 1.0f, "thin 100" }, { 0.0f, "hard 100" }, { 0.503f, "soft" } });
    expectRead (shapeFromText, { { "hard 50", 0.25f }, { "thin 150", 1.0f }, { "-40", 0.3f }, { "40", 0.5f }, { "THIN 20", 0.6f }, { "soft", 0.5f } });
}

TEST (ParameterText, Speed)
{
    expectShown (speedText, { { 0.0f, "stopped" }, { -0.5f, "back x0.50" }, { 1.0f, "x1.00" }, { 0.005f, "stopped" }, { 2.0f, "x2.00" } });
    expectRead (speedFromText, { { "stop", 0.0f }, { "back 0.5", -0.5f }, { "-1.5", -1.5f }, { "3", 2.0f }, { "Stopped", 0.0f }, { "x1.25", 1.25f } });
}

// The unit is chosen before rounding, so 0.9995 becomes "1000 ms". Without a unit, 3 and 8 are
// seconds but 20 is milliseconds.
TEST (ParameterText, Time)
{
    expectShown (timeText, { { 0.015f, "15 ms" }, { 1.5f, "1.50 s" }, { 0.001f, "1 ms" }, { 8.0f, "8.00 s" }, { 0.9995f, "1000 ms" } });
    expectRead (timeFromText, { { "250 ms", 0.25f }, { "1.5 s", 1.5f }, { "3", 3.0f }, { "20", 0.02f }, { "8", 8.0f }, { "15MS", 0.015f } });
}
