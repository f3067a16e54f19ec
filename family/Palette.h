// The colours and corner radius the family components (header, footer, preset pill, About card) draw with.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovu::family
{
/** Passed by pointer: the owner keeps it alive longer than every component that holds it. */
struct Palette
{
    juce::Colour background { 0xff090b10 };
    juce::Colour panel { 0xff0e1118 };
    juce::Colour line { 0xff1c2130 };
    juce::Colour text { 0xffe6e9f0 };
    juce::Colour textDim { 0xff6f778a };
    juce::Colour accent { 0xff8f9bff };
    juce::Colour control { 0xff151925 };
    juce::Colour controlHover { 0xff1d2231 };
    /** Negative: half the shape's height, a capsule. */
    float cornerRadius = -1.0f;

    float radiusFor (float height) const noexcept { return cornerRadius < 0.0f ? height * 0.5f : cornerRadius; }
};
} // namespace tovu::family
