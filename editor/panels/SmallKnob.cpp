// The grains card's small knob: face, value text while hot, drags of 160 px per range and the reset.
#include "SmallKnob.h"

#include "editor/controls/Drawing.h"
#include "family/Fonts.h"

namespace VaelUI
{
namespace
{
constexpr int kLabelHeight = 12;
constexpr int kValueBand = 12;
constexpr float kArcRadius = 13.0f, kBodyRadius = 9.0f;
} // namespace

// The callback given to bound redraws the knob when its value moves, so the mouse handlers below
// write the value and call no repaint themselves.
GrainsPanel::SmallKnob::SmallKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                                   const juce::String& labelText)
    : label (labelText), bound (state, parameterID, [this] { repaint(); })
{
    // Needed because paint reads isMouseOverOrDragging: without it the value text would not appear
    // or vanish as the mouse enters and leaves.
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void GrainsPanel::SmallKnob::paint (juce::Graphics& g)
{
    const auto lit = isLit();
    const auto hot = lit && isMouseOverOrDragging();
    const auto width = getWidth(), height = getHeight();
    // The value band gives way first when the knob is short: at height 20 only 8 px remain under
    // the label, so the band is 8 rather than 12.
    const auto band = juce::jmin (height - kLabelHeight, kValueBand);

    g.setColour (hot ? Colours::white.withAlpha ((juce::uint8) 0xeb) : lit ? Colours::textSoft : Colours::disabled);
    g.setFont (labelFont (8.5f));
    g.drawText (label, 0, 0, width, juce::jmin (height, kLabelHeight), juce::Justification::centred, false);

    // The face sits midway between label and value band; at height 60 its centre is at y = 12 +
    // (60 - 12 - 12) / 2 = 30.
    const juce::Point<float> centre { (float) width / 2.0f, (float) kLabelHeight + (float) (height - kLabelHeight - band) / 2.0f };
    drawKnob (g, centre, kArcRadius, kBodyRadius, bound.getNormalised(), bound.getSnappedDefault(), hot, lit);

    if (hot)
        drawGlowText (g, bound.getText(), tovu::monoFont (9.0f),
                      juce::Rectangle<int> (0, height - band, width, band).toFloat(), juce::Justification::centred,
                      lit ? Colours::accent.interpolatedWith (Colours::white, 0.45f) : Colours::disabled, 0.8f);
}

void GrainsPanel::SmallKnob::mouseDown (const juce::MouseEvent&)
{
    dragStartValue = bound.getNormalised();
    bound.beginGesture();
}

void GrainsPanel::SmallKnob::mouseDrag (const juce::MouseEvent& event)
{
    bound.setNormalisedInGesture (dragValue (dragStartValue, event, kPixelsPerRange));
}

void GrainsPanel::SmallKnob::mouseUp (const juce::MouseEvent&)
{
    bound.endGesture();
}

void GrainsPanel::SmallKnob::mouseDoubleClick (const juce::MouseEvent&)
{
    // JUCE sends the double click after the second mouseUp, so the gesture opened by mouseDown has
    // already ended and the reset is not nested in it.
    bound.setNormalisedAsGesture (bound.getSnappedDefault());
}
} // namespace VaelUI
