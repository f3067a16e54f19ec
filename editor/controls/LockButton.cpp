// The padlock: closed and lit while the mix is locked, open and dim while it is free.
#include "LockButton.h"

#include "Drawing.h"

namespace VaelUI
{
namespace
{
constexpr float kBodyWidth = 9.0f, kBodyHeight = 7.0f, kBodyCorner = 1.5f;
constexpr float kBodyTopBelowCentre = 1.5f;
constexpr float kShackleHalfWidth = 2.5f, kShackleLegTop = 4.0f, kShackleCrown = 8.5f;
constexpr float kShackleStroke = 1.4f;
constexpr float kOpenLift = 2.5f;
} // namespace

LockButton::LockButton (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
    : bound (state, parameterID, [this] { repaint(); })
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void LockButton::paint (juce::Graphics& g)
{
    const auto on = bound.isOn();
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto cx = centre.x, cy = centre.y;

    if (on)
    {
        g.setColour (Colours::accent.withAlpha ((juce::uint8) 0x1f));
        g.fillEllipse (getLocalBounds().toFloat().reduced (1.0f));
    }

    g.setColour (on ? Colours::accent : isMouseOver() ? Colours::text : Colours::disabled);
    const auto bodyTop = cy - kBodyTopBelowCentre;
    g.fillRoundedRectangle (cx - kBodyWidth / 2.0f, bodyTop, kBodyWidth, kBodyHeight, kBodyCorner);

    // An open lock lifts its shackle and frees its right leg; the left leg still rises from the body, so the
    // shackle never floats loose above it.
    const auto lift = on ? 0.0f : kOpenLift;
    juce::Path shackle;
    shackle.startNewSubPath (cx - kShackleHalfWidth, bodyTop);
    shackle.lineTo (cx - kShackleHalfWidth, cy - kShackleLegTop - lift);
    shackle.quadraticTo (cx, cy - kShackleCrown - lift, cx + kShackleHalfWidth, cy - kShackleLegTop - lift);
    if (on)
        shackle.lineTo (cx + kShackleHalfWidth, bodyTop);
    g.strokePath (shackle, juce::PathStrokeType (kShackleStroke, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

void LockButton::mouseDown (const juce::MouseEvent&)
{
    bound.toggle();
}
} // namespace VaelUI
