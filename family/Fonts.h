// The kit's typefaces, embedded in the program, and the fonts made from them.
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tovu
{
/** Inter by weight: 0 Regular, 1 Medium, 2 SemiBold, 3 Bold; any other value gives Regular. */
juce::Typeface::Ptr uiTypeface (int weight);

juce::Font uiFont (float height, int weight = 0);

/** JetBrains Mono, Regular or Bold. */
juce::Font monoFont (float height, bool bold = false);

/** Michroma Regular. */
juce::Font displayFont (float height);

/** Inter SemiBold with an extra kerning factor of 0.12, for capital labels. */
juce::Font labelFont (float height);
} // namespace tovu
