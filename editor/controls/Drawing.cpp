// The editor's drawing helpers: texts, glows, panels, knob faces, pills and note colours.
#include "Drawing.h"

#include "family/Fonts.h"

namespace VaelUI
{
namespace
{
constexpr float kKnobSweep = juce::MathConstants<float>::pi * 1.5f;
constexpr float kKnobStart = -juce::MathConstants<float>::pi * 0.75f;

// The natural notes C, D, E, F, G, A, B.
const juce::Colour pitchClassColours[] = { juce::Colour (0xffff6a2c), juce::Colour (0xffffd23f),
                                           juce::Colour (0xff37e08a), juce::Colour (0xff22c8ff),
                                           juce::Colour (0xff5b7cff), juce::Colour (0xff9a5cff),
                                           juce::Colour (0xffff5ab4) };

// Index into pitchClassColours of each pitch class above C; -1 for the accidentals.
constexpr int naturalIndex[12] = { 0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6 };

// Centres a 1 px outline on the pixels so that it stays sharp and inside the area: a width of 100
// from 0 becomes 0.5 to 99.5. Areas under a pixel collapse to zero, not to a negative size.
juce::Rectangle<float> insetByHalfPixel (juce::Rectangle<float> area)
{
    return { area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
             juce::jmax (0.0f, area.getHeight() - 1.0f) };
}

juce::Path centredArc (juce::Point<float> centre, float radius, float fromAngle, float toAngle)
{
    juce::Path arc;
    // The final true starts a new sub-path; otherwise a line would lead into the arc from the
    // path's current position.
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    return arc;
}

float knobAngle (float position) { return position * kKnobSweep + kKnobStart; }
} // namespace

void drawText (juce::Graphics& g, const juce::String& text, float fontHeight, float kerning,
               juce::Rectangle<float> area, juce::Justification justification)
{
    g.setFont (tovu::uiFont (fontHeight, 2).withExtraKerningFactor (kerning));
    g.drawText (text, area, justification, false);
}

juce::Font labelFont (float height)
{
    return tovu::uiFont (height, 1).withExtraKerningFactor (0.16f);
}

// The text becomes one outline that serves both the blur and the fill, so the two cannot shift
// apart. The alpha of the given colour is ignored: the glow sets its own and the fill is opaque.
void drawGlowText (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float glow)
{
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1,
                          1.0f);
    juce::Path outlines;
    glyphs.createPath (outlines);

    if (glow > 0.0f)
    {
        // Both blur radii grow with the font: a height of 20 gives a wide layer of 18 px and a
        // tight one of 7 px. A glow of 0.8 gives them alphas of 0.36 and 0.28.
        const auto height = font.getHeight();
        juce::DropShadow (colour.withAlpha (glow * 0.45f), juce::roundToInt (height * 0.9f), {})
            .drawForPath (g, outlines);
        juce::DropShadow (colour.withAlpha (glow * 0.35f), juce::roundToInt (height * 0.35f), {})
            .drawForPath (g, outlines);
    }

    g.setColour (colour.withAlpha (1.0f));
    g.fillPath (outlines);
}

void drawCapsLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                    juce::Justification justification)
{
    drawGlowText (g, text.toUpperCase(), tovu::displayFont (10.5f).withExtraKerningFactor (0.36f), area, justification,
                  Colours::accent, 0.8f);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
{
    g.setGradientFill (juce::ColourGradient::vertical (Colours::panelTop, area.getY(), Colours::panelBottom,
                                                       area.getBottom()));
    g.fillRoundedRectangle (area, cornerSize);
    g.setColour (Colours::line);
    g.drawRoundedRectangle (insetByHalfPixel (area), cornerSize, 1.0f);
}

// Layers are painted back to front: track, glow, value arc, body shadow, body, rim, dot. Value and
// origin are not clamped here, so a caller passing something outside 0..1 would draw past the
// track's ends.
void drawKnob (juce::Graphics& g, juce::Point<float> centre, float arcRadius, float bodyRadius, float value,
               float origin, bool highlighted, bool enabled)
{
    const auto valueAngle = knobAngle (value);
    const auto originAngle = knobAngle (origin);
    // Highlighting widens the track and the arc alike, from 2.6 to 3.1 px on a knob with an arc
    // radius above 20.
    const auto thickness = (arcRadius > 20.0f ? 2.6f : 2.0f) + (highlighted ? 0.5f : 0.0f);
    const juce::PathStrokeType stroke (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    g.setColour (Colours::track);
    g.strokePath (centredArc (centre, arcRadius, kKnobStart, -kKnobStart), stroke);

    // Rounded caps would leave a blob at the origin for an arc of almost no length. At an origin
    // of 0.5, a value of 0.501 is about 0.005 radians away and draws nothing, while 0.503 is about
    // 0.014 away and draws.
    if (std::abs (valueAngle - originAngle) > 0.01f)
    {
        // Sorting the ends lets a value lie on either side of the origin: 0.25 against 0.5 runs
        // from -67.5 degrees to 0.
        const auto arc = centredArc (centre, arcRadius, juce::jmin (valueAngle, originAngle),
                                     juce::jmax (valueAngle, originAngle));
        if (enabled)
        {
            juce::Path glowShape;
            juce::PathStrokeType (thickness * 1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (glowShape, arc);
            // The blur scales with the stroke: 8 px at a thickness of 2.6, and 14 px when
            // highlighted at 3.1.
            const auto glow = highlighted
                                  ? juce::DropShadow (Colours::accent.withAlpha (0.7f),
                                                      juce::roundToInt (4.5f * thickness), {})
                                  : juce::DropShadow (Colours::accent.withAlpha (0.32f),
                                                      juce::roundToInt (3.0f * thickness), {});
            glow.drawForPath (g, glowShape);
        }

        g.setColour (! enabled ? Colours::disabled : highlighted ? Colours::accent.brighter (0.15f) : Colours::accent);
        g.strokePath (arc, stroke);
    }

    const auto b = bodyRadius;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillEllipse (centre.x - b, centre.y - b + 1.5f, 2.0f * b, 2.0f * b);

    g.setGradientFill (juce::ColourGradient::vertical (Colours::knobTop, centre.y - b, Colours::knobBottom,
                                                       centre.y + b));
    g.fillEllipse (centre.x - b, centre.y - b, 2.0f * b, 2.0f * b);

    const auto rimSize = juce::jmax (0.0f, 2.0f * b - 0.8f);
    g.setColour (Colours::knobRim);
    g.drawEllipse (centre.x - b + 0.4f, centre.y - b + 0.4f, rimSize, rimSize, 0.8f);

    const auto dotRadius = b > 14.0f ? 2.3f : 1.7f;
    // Since angles start at the top and y grows downwards, sine gives x and minus cosine gives y.
    // At 0.5 the dot sits straight above the centre, 0.68 of the body radius away.
    const juce::Point<float> dot { centre.x + std::sin (valueAngle) * 0.68f * b,
                                   centre.y - std::cos (valueAngle) * 0.68f * b };
    g.setColour (enabled ? Colours::pointer : Colours::disabled);
    g.fillEllipse (juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (dot));
}

void drawPill (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool on, bool hover,
               bool lamp, bool enabled)
{
    constexpr float corner = 4.0f;
    const auto r = insetByHalfPixel (area);
    // A disabled pill ignores the mouse for its fill and frame.
    const auto hovered = hover && enabled;

    g.setColour (hovered ? Colours::controlHover : Colours::control);
    g.fillRoundedRectangle (r, corner);

    // Hover wins over on for the frame, whereas the text below lets on win over hover.
    g.setColour (hovered ? Colours::accent.withAlpha ((juce::uint8) 0x80)
                 : on    ? Colours::accent.withAlpha ((juce::uint8) 0x59)
                         : Colours::line.brighter (0.25f));
    g.drawRoundedRectangle (r, corner, 1.0f);

    auto labelArea = r;
    if (lamp)
    {
        const juce::Point<float> lampCentre { r.getX() + 11.0f, r.getCentreY() };
        if (on)
        {
            // The radial fade reaches zero 7 px from the centre, inside the 8 px radius of the
            // disc it fills, so the halo shows no hard edge.
            g.setGradientFill (juce::ColourGradient (Colours::accent.withAlpha ((juce::uint8) 0x80), lampCentre,
                                                     Colours::accent.withAlpha (0.0f),
                                                     lampCentre.translated (7.0f, 0.0f), true));
            g.fillEllipse (juce::Rectangle<float> (16.0f, 16.0f).withCentre (lampCentre));
            g.setColour (Colours::accent);
        }
        else
        {
            g.setColour (Colours::track.brighter (0.3f));
        }
        g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (lampCentre));
        // The lamp's strip is taken off before the text is centred, so the label centres in what
        // remains. The limit keeps a very narrow pill from giving up more than it has.
        labelArea.removeFromLeft (juce::jmin (labelArea.getWidth(), 16.0f));
    }

    g.setColour (! enabled ? Colours::disabled
                 : on      ? Colours::accent.interpolatedWith (Colours::white, 0.45f)
                 : hover   ? Colours::white.withAlpha ((juce::uint8) 0xe6)
                           : Colours::textSoft);
    g.setFont (labelFont (9.0f));
    const juce::Rectangle<float> textArea { labelArea.getX() + 4.0f, labelArea.getY(),
                                            juce::jmax (0.0f, labelArea.getWidth() - 8.0f),
                                            juce::jmax (0.0f, labelArea.getHeight()) };
    // Text that is too wide may be squeezed to 80 percent of its width before it is shortened.
    g.drawFittedText (text, textArea.toNearestInt(), juce::Justification::centred, 1, 0.8f);
}

juce::Colour pitchClassColour (int pitchClass)
{
    // The remainder of a negative number is negative in C++, hence the second wrap: -1 gives -1,
    // then 11, which is B. Without it the table would be read before its start.
    const auto pc = ((pitchClass % 12) + 12) % 12;
    if (naturalIndex[pc] >= 0)
        return pitchClassColours[naturalIndex[pc]];

    // An accidental: its neighbours are both naturals, and B is never the one below.
    return pitchClassColours[naturalIndex[pc - 1]].interpolatedWith (pitchClassColours[naturalIndex[pc + 1]], 0.5f);
}
} // namespace VaelUI
