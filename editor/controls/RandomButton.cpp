// The RANDOM pill: always ready to roll a new sound.
#include "RandomButton.h"

#include "Drawing.h"

namespace VaelUI
{
RandomButton::RandomButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void RandomButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    drawPill (g, getLocalBounds().toFloat(), "RANDOM", false, highlighted || down, false, true);
}
} // namespace VaelUI
