// The kit's flat look for knobs, pill buttons, bar sliders and slider text boxes.
#include "FlatLookAndFeel.h"

#include "Fonts.h"

namespace tovu
{
namespace
{
// Draws pill buttons, rotary knobs, bar sliders and slider text boxes in one flat style. Widgets
// steer it through named properties: a warning recolours a button, while origin, glow, heat and
// sub text change a knob, and nothing is remembered between draws. A knob is painted from back to
// front as track, glow, value arc, dot and text. The detail helpers turn slider values into angles
// and angles into points and paths, all within the start and end angles JUCE passes in. Slider
// styles other than bars are left to LookAndFeel_V4.
constexpr float kWarningOrToggledFillDown = 0.32f;
constexpr float kWarningOrToggledFillOver = 0.24f;
constexpr float kWarningOrToggledFill = 0.18f;
constexpr float kPlainFillDown = 0.1f;
constexpr float kPlainFillOver = 0.05f;
constexpr float kButtonTextBrighten = 0.3f;
constexpr juce::uint8 kPlainButtonTextAlpha = 0xb2;
constexpr float kButtonFontPerHeight = 0.42f;
constexpr float kMaxButtonFont = 12.0f;

constexpr float kTrackHoverBrighten = 0.2f;
// Glow widths are multiples of the track: for a track of 5 the outer stroke is 17 wide and the
// inner one 10, so the fainter one shows around the stronger.
constexpr float kOuterGlowPerTrack = 3.4f;
constexpr float kOuterGlowAlpha = 0.1f;
constexpr float kInnerGlowPerTrack = 2.0f;
constexpr float kInnerGlowAlpha = 0.18f;
constexpr float kHeatGlowBrighten = 0.3f;
constexpr float kHeatPieceOverlap = 0.5f;
constexpr float kEmptyArcRadians = 0.001f;
constexpr float kTextInsetPerSide = 0.16f;
constexpr float kValueFontPerSide = 0.17f;
constexpr float kMinValueFont = 12.0f, kMaxValueFont = 28.0f;
constexpr float kSubFontPerSide = 0.11f;
constexpr float kMinSubFont = 10.0f, kMaxSubFont = 16.0f;

constexpr float kBarHoverFillAlpha = 0.06f;
constexpr juce::uint8 kTextHighlightAlpha = 0x59;

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter)
{
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

// Where an angle lies between the origin and the end it is heading for, 0 at the origin.
float heatPosition (float angle, float originAngle, float startAngle, float endAngle)
{
    // An origin at one end of the range leaves a side with no length; the ratio is then 1 instead
    // of a division by zero.
    const auto ratio = [] (float part, float whole) { return whole > 0.0f ? part / whole : 1.0f; };
    // Each side of the origin is scaled by its own length. With start -2, origin 0 and end 2, the
    // angles 1 and -1 both give 0.5; with start -2, origin -1 and end 2, the angle 0.5 gives 1.5 /
    // 3 = 0.5.
    const float position = angle >= originAngle ? ratio (angle - originAngle, endAngle - originAngle)
                                                : ratio (originAngle - angle, originAngle - startAngle);
    return juce::jlimit (0.0f, 1.0f, position);
}
} // namespace

// Two blends that meet at the accent: 0.25 is halfway from cold to accent, 0.5 is the accent
// itself and 0.75 is halfway from accent to hot. Clamping first keeps the blend amounts within 0
// to 1.
juce::Colour heatColour (float position)
{
    const float x = juce::jlimit (0.0f, 1.0f, position);

    if (x < 0.5f)
        return lookColours::heatCold.interpolatedWith (lookColours::accent, 2.0f * x);

    return lookColours::accent.interpolatedWith (lookColours::heatHot, 2.0f * (x - 0.5f));
}

namespace detail
{
juce::Colour colourProperty (const juce::Component& component, const juce::Identifier& name, juce::Colour fallback)
{
    const auto* value = component.getProperties().getVarPointer (name);
    // An opaque ARGB value such as 0xff000000 is beyond the signed 32-bit range, so the number is
    // read as 64 bits and then narrowed.
    return value != nullptr ? juce::Colour ((juce::uint32) (juce::int64) *value) : fallback;
}

double arcOriginValue (const juce::Slider& slider)
{
    // A bipolar arc starts at zero, clamped into the range: -12 to 12 starts at 0, but 5 to 20
    // starts at 5. A missing property reads as false.
    if (slider.getProperties()[lookProperties::bipolar])
        return juce::jlimit (slider.getMinimum(), slider.getMaximum(), 0.0);

    return slider.getMinimum();
}

float angleOfValue (juce::Slider& slider, double value, float startAngle, float endAngle)
{
    // valueToProportionOfLength takes the slider's skew into account, so the angle matches where
    // the knob would point for that value. On a linear slider from 0 to 10 with angles 1 to 5, the
    // value 2.5 gives 1 + 0.25 * 4 = 2.
    const auto proportion = (float) juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (value));
    return startAngle + proportion * (endAngle - startAngle);
}

juce::Point<float> pointOnArc (float centreX, float centreY, float radius, float angle)
{
    // JUCE measures arc angles clockwise from twelve o'clock, and y grows downwards. Angle 0 is
    // therefore straight above the centre and pi / 2 is to its right, which is why x takes the
    // sine and y the negated cosine.
    return { centreX + radius * std::sin (angle), centreY - radius * std::cos (angle) };
}

juce::Path arcPath (float centreX, float centreY, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    // The final true starts a new sub-path; otherwise a line would lead into the arc from the
    // path's previous position.
    arc.addCentredArc (centreX, centreY, radius, radius, 0.0f, fromAngle, toAngle, true);
    return arc;
}
} // namespace detail

FlatLookAndFeel::FlatLookAndFeel()
{
    using namespace lookColours;
    // The nine colours go by position: window, widget and menu background, outline, default text,
    // default fill, highlighted text, highlighted fill and menu text.
    setColourScheme ({ darkSurface, darkSurface, darkSurface, outline, off, accent,
                       juce::Colours::white, accent.withAlpha (0.3f), off });
    setDefaultSansSerifTypeface (uiTypeface (0));
}

void FlatLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                            bool highlighted, bool down)
{
    // Moving in by half a pixel keeps the 1-pixel outline, which is centred on this edge, inside
    // the component.
    const auto bounds = button.getLocalBounds().toFloat().reduced (0.5f);
    const float radius = bounds.getHeight() / 2.0f;
    const bool warning = button.getProperties()[lookProperties::warning];

    // Warning is tested first, so a warning button that is also toggled on keeps the warning
    // colour.
    if (warning || button.getToggleState())
    {
        const auto colour = warning ? lookColours::warning : lookColours::accent;
        g.setColour (colour.withAlpha (down ? kWarningOrToggledFillDown
                                            : highlighted ? kWarningOrToggledFillOver : kWarningOrToggledFill));
        g.fillRoundedRectangle (bounds, radius);
        g.setColour (colour);
        g.drawRoundedRectangle (bounds, radius, 1.0f);
        return;
    }

    if (down || highlighted)
    {
        g.setColour (lookColours::off.withAlpha (down ? kPlainFillDown : kPlainFillOver));
        g.fillRoundedRectangle (bounds, radius);
    }

    g.setColour (highlighted ? lookColours::textGrey : lookColours::outline);
    g.drawRoundedRectangle (bounds, radius, 1.0f);
}

void FlatLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool warning = button.getProperties()[lookProperties::warning];
    const auto colour = warning                   ? lookColours::warning.brighter (kButtonTextBrighten)
                        : button.getToggleState() ? lookColours::accent.brighter (kButtonTextBrighten)
                                                  : lookColours::off.withAlpha (kPlainButtonTextAlpha);

    // A button 20 high gets a font of 8.4; from about 29 upwards it stays at 12.
    g.setFont (labelFont (juce::jmin ((float) button.getHeight() * kButtonFontPerHeight, kMaxButtonFont)));
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

void FlatLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                        float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (kKnobInset);
    const float side = juce::jmin ((float) width - 2.0f * kKnobInset, (float) height - 2.0f * kKnobInset);

    if (side <= 0.0f)
        return;

    const auto square = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    const float cx = square.getCentreX(), cy = square.getCentreY();
    const float track = juce::jmax (side * kTrackPerSide, kMinTrack);
    const float radius = side / 2.0f - kArcInsetPerTrack * track;

    const bool enabled = slider.isEnabled();
    const float alpha = enabled ? 1.0f : kDisabledAlpha;

    // An explicit origin takes precedence over the bipolar rule. It is a slider value, not an
    // angle, so it goes through angleOfValue like the default one.
    const double originValue = properties.contains (lookProperties::origin)
                                   ? (double) properties[lookProperties::origin]
                                   : detail::arcOriginValue (slider);
    const float originAngle = detail::angleOfValue (slider, originValue, startAngle, endAngle);
    const float valueAngle = startAngle + position * (endAngle - startAngle);

    const juce::PathStrokeType roundStroke (track, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    auto trackColour = lookColours::flatTrack;
    if (slider.isMouseOverOrDragging())
        trackColour = trackColour.brighter (kTrackHoverBrighten);
    g.setColour (trackColour.withMultipliedAlpha (alpha));
    g.strokePath (detail::arcPath (cx, cy, radius, startAngle, endAngle), roundStroke);

    const float glow = (float) (double) properties[lookProperties::glow];
    const bool glowing = enabled && glow > kMinGlow;
    // With the value at its origin the glow and the arc are both skipped, leaving the track and
    // the dot.
    const bool hasArc = std::abs (valueAngle - originAngle) > kEmptyArcRadians;
    const auto valueArc = detail::arcPath (cx, cy, radius, originAngle, valueAngle);

    if (glowing && hasArc)
    {
        const auto glowColour = detail::colourProperty (slider, lookProperties::glowColour, lookColours::accent);
        g.setColour (glowColour.withMultipliedAlpha (glow * kOuterGlowAlpha));
        g.strokePath (valueArc, { track * kOuterGlowPerTrack, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
        g.setColour (glowColour.withMultipliedAlpha (glow * kInnerGlowAlpha));
        g.strokePath (valueArc, { track * kInnerGlowPerTrack, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    if (hasArc)
    {
        if (enabled && (bool) properties[lookProperties::heat])
        {
            const auto heatAt = [&] (float angle)
            {
                auto colour = heatColour (heatPosition (angle, originAngle, startAngle, endAngle));
                return glowing ? colour.brighter (glow * kHeatGlowBrighten) : colour;
            };

            const float span = valueAngle - originAngle;
            // Long arcs get one piece per kHeatPieceRadians, short ones 4 so that their colour
            // still changes along the way: a quotient of 12.7 gives 12 pieces, 2.3 gives 4.
            int pieces = (int) std::floor (std::abs (span) / kHeatPieceRadians);
            if (pieces < 5)
                pieces = 4;

            // Each piece reaches a little into the next, which covers it: abutting pieces would leave the
            // anti-aliased seams between them showing as fine lines.
            const juce::PathStrokeType pieceStroke (track, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
            // The step keeps the sign of the span, so a value below the origin is built backwards
            // from it: a span of -2 in 4 pieces steps by -0.5.
            const float step = span / (float) pieces;
            for (int i = 0; i < pieces; ++i)
            {
                const float from = originAngle + step * (float) i;
                const float to = from + step;
                g.setColour (heatAt ((from + to) / 2.0f));
                g.strokePath (detail::arcPath (cx, cy, radius, from, i + 1 < pieces ? to + step * kHeatPieceOverlap : to),
                              pieceStroke);
            }

            // The pieces have butt ends, so a disc as wide as the track rounds off each end of the
            // arc in the colour of that end.
            for (const float end : { originAngle, valueAngle })
            {
                g.setColour (heatAt (end));
                fillDisc (g, detail::pointOnArc (cx, cy, radius, end), track);
            }
        }
        else
        {
            g.setColour (detail::colourProperty (slider, lookProperties::arcColour, lookColours::accent)
                             .withMultipliedAlpha (alpha));
            g.strokePath (valueArc, roundStroke);
        }
    }

    g.setColour (lookColours::off.withMultipliedAlpha (alpha));
    fillDisc (g, detail::pointOnArc (cx, cy, radius, valueAngle), kValueDotPerTrack * track);

    const auto textArea = square.reduced (side * kTextInsetPerSide);
    // For a side of 100 the value font is 17 and the sub text font 11; for 60 the shares of 10.2
    // and 6.6 are raised to 12 and 10.
    const auto valueFont = uiFont (juce::jlimit (kMinValueFont, kMaxValueFont, side * kValueFontPerSide));
    const auto valueText = slider.getTextFromValue (slider.getValue());
    const auto subText = properties[lookProperties::subText].toString();

    g.setColour (enabled ? lookColours::off : lookColours::textGrey);
    g.setFont (valueFont);

    if (subText.isEmpty())
    {
        g.drawText (valueText, textArea, juce::Justification::centred, true);
        return;
    }

    const auto subFont = uiFont (juce::jlimit (kMinSubFont, kMaxSubFont, side * kSubFontPerSide));
    const float block = valueFont.getHeight() + subFont.getHeight();
    // The two lines are centred as one block: heights of 17 and 11 make a block of 28, whose upper
    // 17 go to the value and the rest to the sub text.
    auto lines = textArea.withSizeKeepingCentre (textArea.getWidth(), block);
    g.drawText (valueText, lines.removeFromTop (valueFont.getHeight()), juce::Justification::centred, true);
    g.setColour (lookColours::textGrey.withMultipliedAlpha (alpha));
    g.setFont (subFont);
    g.drawText (subText, lines, juce::Justification::centred, true);
}

void FlatLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                        float minPosition, float maxPosition, juce::Slider::SliderStyle style,
                                        juce::Slider& slider)
{
    if (style != juce::Slider::LinearBar && style != juce::Slider::LinearBarVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, position, minPosition, maxPosition, style, slider);
        return;
    }

    // For bars the position goes unused, so the frame looks the same at every value.
    const auto frame = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (0.5f);
    const float radius = frame.getHeight() / 2.0f;
    const bool hovered = slider.isEnabled() && slider.isMouseOverOrDragging();

    if (hovered)
    {
        g.setColour (lookColours::off.withAlpha (kBarHoverFillAlpha));
        g.fillRoundedRectangle (frame, radius);
    }

    g.setColour (hovered ? lookColours::textGrey : lookColours::outline);
    g.drawRoundedRectangle (frame, radius, 1.0f);
}

juce::Label* FlatLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (uiFont (kTextBoxFontHeight));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, lookColours::off);
    // The clear label colours let the bar's frame show behind the text, while the TextEditor
    // colours apply once the value is being typed.
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::backgroundColourId, lookColours::darkSurface);
    label->setColour (juce::TextEditor::textColourId, lookColours::off);
    label->setColour (juce::TextEditor::highlightColourId, lookColours::accent.withAlpha (kTextHighlightAlpha));
    label->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::TextEditor::focusedOutlineColourId, lookColours::accent);

    // The framework's editor starts left-aligned whatever the label's justification: keep the text in place.
    label->onEditorShow = [label]
    {
        // The label owns this callback, so the captured pointer is valid whenever it runs.
        if (auto* editor = label->getCurrentTextEditor())
            editor->setJustification (juce::Justification::centred);
    };
    return label;
}

juce::Font FlatLookAndFeel::getPopupMenuFont()
{
    return uiFont (kMenuFontHeight);
}
} // namespace tovu
