// The bypass pill: lit, and saying so, while the sound passes through untouched.
#include "BypassButton.h"

#include "Drawing.h"

namespace VaelUI
{
BypassButton::BypassButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
    : bound (state, parameterID, [this] { repaint(); })
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void BypassButton::paint (juce::Graphics& g)
{
    const auto bypassed = bound.isOn();
    drawPill (g, getLocalBounds().toFloat(), bypassed ? "BYPASSED" : "BYPASS", bypassed, isMouseOver(), true, true);
}

void BypassButton::mouseDown (const juce::MouseEvent&)
{
    bound.toggle();
}
} // namespace VaelUI
