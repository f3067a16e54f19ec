// Small colour and easing rules that the vael view's scene and paint share.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace VaelUI::heroPaint
{
// The alpha byte of a value: 0 at or below 0, 255 at or above 1, rounded between.
inline juce::uint8 alphaOf (float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (v * 255.0f);
}

inline juce::Colour withAlphaOf (juce::Colour c, float v) { return c.withAlpha (alphaOf (v)); }

inline float smoothstep (float x) { return x * x * (3.0f - 2.0f * x); }
} // namespace VaelUI::heroPaint
