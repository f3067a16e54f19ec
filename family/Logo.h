// The maker's logo, drawn in any single colour from the embedded wordmark documents.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovu::family
{
/** Left-aligned in the area; its height sets the size, the lettering centred vertically and the box
    standing out above and below. Draws nothing if the documents do not parse. */
void drawLogo (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour);
} // namespace tovu::family
