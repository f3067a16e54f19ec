// The output knob: label, a small knob whose arc starts at 0 dB, and the level in decibels.
#include "OutputKnob.h"

#include "Drawing.h"
#include "family/Fonts.h"

namespace VaelUI
{
namespace
{
// In decibels; normalisedFor turns it into the 0..1 position. The arc's origin and the
// double-click reset both use it, so they stay in agreement.
constexpr float kUnityDb = 0.0f;
constexpr int kLabelWidth = 58, kKnobWidth = 36, kValueGap = 8;
constexpr float kArcRadius = 14.0f, kBodyRadius = 10.0f;
} // namespace

OutputKnob::OutputKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
    : bound (state, parameterID, [this] { repaint(); })
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void OutputKnob::paint (juce::Graphics& g)
{
    const auto hot = isMouseOverOrDragging();
    auto area = getLocalBounds();

    g.setColour (hot ? Colours::white.withAlpha ((juce::uint8) 0xeb) : Colours::textSoft);
    g.setFont (labelFont (9.0f));
    // Label, knob and gap are cut in turn from one rectangle, so their order is the layout. At a
    // width of 120 they take 58, 36 and 8, leaving 18 for the value.
    g.drawText ("OUTPUT", area.removeFromLeft (juce::jmin (area.getWidth(), kLabelWidth)),
                juce::Justification::centredLeft, false);

    const auto knobArea = area.removeFromLeft (juce::jmin (area.getWidth(), kKnobWidth)).toFloat();
    drawKnob (g, knobArea.getCentre(), kArcRadius, kBodyRadius, bound.getNormalised(), bound.normalisedFor (kUnityDb),
              hot, true);

    area.removeFromLeft (juce::jmin (area.getWidth(), kValueGap));
    drawGlowText (g, bound.getText(), tovu::monoFont (10.0f), area.toFloat(), juce::Justification::centredLeft,
                  Colours::accent.interpolatedWith (Colours::white, 0.45f), hot ? 0.9f : 0.3f);
}

void OutputKnob::mouseDown (const juce::MouseEvent&)
{
    // Drags are worked out from this stored value, not from the previous drag event, so small
    // errors cannot add up.
    dragStartValue = bound.getNormalised();
    bound.beginGesture();
}

void OutputKnob::mouseDrag (const juce::MouseEvent& event)
{
    bound.setNormalisedInGesture (dragValue (dragStartValue, event, kPixelsPerRange));
}

void OutputKnob::mouseUp (const juce::MouseEvent&)
{
    // Closes the gesture opened in mouseDown; the two must stay paired.
    bound.endGesture();
}

void OutputKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE calls this after the second click's mouseUp, so the drag gesture is already closed.
    bound.setNormalisedAsGesture (bound.normalisedFor (kUnityDb));
}
} // namespace VaelUI
