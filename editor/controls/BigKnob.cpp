// The big knob: its face in two sizes, vertical drags in one gesture, the subtitle press and the reset.
#include "BigKnob.h"

#include "Drawing.h"
#include "family/Fonts.h"

namespace VaelUI
{
namespace
{
// Vertical layout and sizes in pixels for one knob size, in the component's own coordinates.
// Horizontal positions come from the width at paint time and nothing follows the height, so the
// component must be tall enough for the subtitle box, which ends at 135 for the large knob and 132
// for the normal one. Both subtitle tops lie below kSubtitleLineY (114), which lets one hit line
// serve both sizes.
struct Geometry
{
    float centreY, arcRadius, bodyRadius, labelTop, labelHeight, valueHeight, subtitleTop, restingGlow;
};

// Filled by position, so a reordered or inserted field in Geometry must be matched in both rows.
constexpr Geometry kLarge { 44.0f, 39.0f, 29.0f, 89.0f, 10.5f, 11.0f, 121.0f, 0.55f };
constexpr Geometry kNormal { 42.0f, 30.0f, 22.0f, 82.0f, 9.5f, 10.0f, 118.0f, 0.35f };

// Label, value and subtitle may run a little past the knob's own width before they are cut.
constexpr float kLabelOverhang = 6.0f;
constexpr float kSubtitleOverhang = 8.0f;
constexpr float kSubtitleFontHeight = 9.5f;
// Measured from the label's top to the value's top: the large knob's value starts at 89 + 15 =
// 104.
constexpr float kValueGap = 15.0f;
} // namespace

// The binding calls its callback once while it is being constructed, so repaint() already runs
// before this body does.
BigKnob::BigKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                  const juce::String& labelText, const juce::String& subtitleText)
    : label (labelText), subtitle (subtitleText), bound (state, parameterID, [this] { repaint(); })
{
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void BigKnob::setSubtitle (const juce::String& newSubtitle)
{
    if (newSubtitle == subtitle)
        return;
    subtitle = newSubtitle;
    repaint();
}

void BigKnob::paint (juce::Graphics& g)
{
    // The public flags are read afresh here; changing one after the first paint needs a repaint to
    // show.
    const auto& geometry = large ? kLarge : kNormal;
    const auto hot = isMouseOverOrDragging();
    const auto width = (float) getWidth();

    // With an origin of 0.5 a value of 0.7 draws its arc from the top rightwards; with 0 the same
    // value fills from the left end.
    drawKnob (g, { width / 2.0f, geometry.centreY }, geometry.arcRadius, geometry.bodyRadius, bound.getNormalised(),
              bipolar ? 0.5f : 0.0f, hot, isEnabled());

    g.setColour (hot || large ? Colours::white.withAlpha ((juce::uint8) 0xeb) : Colours::textSoft);
    g.setFont (labelFont (geometry.labelHeight));
    g.drawText (label, juce::Rectangle<float> (-kLabelOverhang, geometry.labelTop, width + 2.0f * kLabelOverhang, 13.0f),
                juce::Justification::centred, false);

    drawGlowText (g, bound.getText(), tovu::monoFont (geometry.valueHeight),
                  { -kLabelOverhang, geometry.labelTop + kValueGap, width + 2.0f * kLabelOverhang, 14.0f },
                  juce::Justification::centredTop, Colours::accent.interpolatedWith (Colours::white, 0.45f),
                  hot ? 1.0f : geometry.restingGlow);

    if (subtitle.isNotEmpty() && onSubtitleClick != nullptr)
    {
        g.setColour (Colours::textFaint);
        g.setFont (tovu::uiFont (kSubtitleFontHeight));
        g.drawText (subtitle,
                    juce::Rectangle<float> (-kSubtitleOverhang, geometry.subtitleTop,
                                            width + 2.0f * kSubtitleOverhang, 14.0f),
                    juce::Justification::centred, false);
    }
}

bool BigKnob::isOnSubtitle (const juce::MouseEvent& event) const
{
    // Without a callback no press counts as a subtitle press, so the lower part of the knob drags
    // like the rest.
    return onSubtitleClick != nullptr && event.position.y >= kSubtitleLineY;
}

void BigKnob::mouseDown (const juce::MouseEvent& event)
{
    // Decided once per press and remembered, because the pointer may cross the subtitle line
    // during a drag; mouseDrag and mouseUp follow this flag, not the current position.
    pressedOnSubtitle = isOnSubtitle (event);
    if (pressedOnSubtitle)
    {
        onSubtitleClick();
        return;
    }

    // Each drag step is computed from this start, not from the last snapped value, so slow moves
    // on a stepped range still add up. From 0.5, 50 px up gives 0.5 + 50/200 = 0.75, or 0.55 with
    // Shift held.
    dragStartValue = bound.getNormalised();
    bound.beginGesture();
}

void BigKnob::mouseDrag (const juce::MouseEvent& event)
{
    if (! pressedOnSubtitle)
        bound.setNormalisedInGesture (dragValue (dragStartValue, event, kPixelsPerRange));
}

void BigKnob::mouseUp (const juce::MouseEvent&)
{
    // A subtitle press opened no gesture, so there is none to close here.
    if (! pressedOnSubtitle)
        bound.endGesture();
    pressedOnSubtitle = false;
    repaint();
}

// The reset closes any gesture still open before it writes, and writes nothing when the parameter
// is already at its default.
void BigKnob::mouseDoubleClick (const juce::MouseEvent& event)
{
    // A quick second press on the subtitle is a second menu click, not a reset.
    if (! isOnSubtitle (event))
        bound.setNormalisedAsGesture (bound.getSnappedDefault());
}
} // namespace VaelUI
