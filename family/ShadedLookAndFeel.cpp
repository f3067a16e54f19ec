// The kit's shaded look: shaded knobs, "voiceStyle" buttons and popup menus.
#include "ShadedLookAndFeel.h"

#include "Fonts.h"

namespace tovu
{
namespace
{
const juce::String kScreenStyle { "screen" };

constexpr float kScreenRadius = 2.4f;
constexpr float kScreenHoverBrighten = 0.08f;
constexpr float kScreenRimBrighten = 0.25f;
constexpr float kSegmentInset = 3.5f;
constexpr float kSegmentRadius = 1.6f;
constexpr float kSegmentToggledAlphaActive = 0.28f;
constexpr float kSegmentToggledAlpha = 0.22f;
constexpr float kSegmentHoverAlpha = 0.06f;
constexpr float kVoiceFontHeight = 10.5f;
constexpr float kVoiceFontKerning = 0.06f;

constexpr float kTrackPerSide = 0.062f, kMinTrack = 3.0f;
constexpr float kTickPerSide = 0.05f, kMinTick = 2.5f;
constexpr float kTickGapPerSide = 0.03f, kMinTickGap = 1.5f;
constexpr float kBodyInsetFromTrack = 1.5f;
constexpr float kShadowDropPerRadius = 0.1f;
constexpr float kShadowBlurPerRadius = 0.45f;
constexpr juce::uint8 kShadowAlpha = 0x8c;
// 0.3 pi, or 54 degrees, to either side of the arc's middle.
constexpr float kSheenHalfAngle = 0.9424778f;
constexpr float kSheenWidthPerRadius = 0.06f;
constexpr float kSheenAlphaOver = 0.3f, kSheenAlpha = 0.2f;
constexpr float kSheenShoulderAlpha = 0.35f;
constexpr juce::uint8 kOuterRimAlpha = 0x99;
constexpr float kInnerRimAlphaOver = 0.12f, kInnerRimAlpha = 0.06f;
// Both ends of the pointer are fractions of the body radius, so it moves and grows with the body.
constexpr float kPointerFrom = 0.52f, kPointerTo = 0.86f;
constexpr float kPointerWidthPerRadius = 0.09f, kMinPointerWidth = 1.5f;
constexpr juce::uint8 kPointerAlpha = 0xeb;
constexpr float kMinGlow = 0.01f;
constexpr float kGlowStrokePerTrack = 1.3f;
constexpr float kGlowWideBlurPerTrack = 4.0f, kGlowWideAlpha = 0.6f;
constexpr float kGlowTightBlurPerTrack = 2.0f;
constexpr float kTickWidth = 1.2f;
// In radians; keeps a tick that coincides with an end of the value arc lit despite float rounding.
constexpr float kTickArcTolerance = 0.01f;
constexpr juce::uint8 kLitTickAlpha = 0xe6;
constexpr float kArcGlowBrighten = 0.25f;
// Below this angle between origin and value the knob counts as having no arc, and a glow is drawn
// as a dot instead.
constexpr float kEmptyArcRadians = 0.001f;

constexpr juce::uint8 kMenuHighlightAlpha = 0x14;
constexpr float kMenuRimBrighten = 0.35f;
constexpr float kMenuTickColumn = 16.0f;
constexpr float kMenuTextGap = 16.0f;
constexpr float kCheckWidth = 1.6f;
constexpr float kChevronWidth = 1.5f;
constexpr float kShortcutAlpha = 0.6f;

// Empty when the component has no such property, which the button methods take as the sign to draw
// the flat look.
juce::String voiceStyleOf (const juce::Component& component)
{
    return component.getProperties()[lookProperties::voiceStyle].toString();
}

juce::Path disc (juce::Point<float> centre, float diameter)
{
    juce::Path path;
    path.addEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
    return path;
}

// Rounds the blur to whole pixels, as DropShadow stores an integer radius. The offset stays zero;
// a caller that wants a displaced shadow moves the path, which also permits fractions of a pixel.
juce::DropShadow shadowOf (juce::Colour colour, float radius)
{
    juce::DropShadow shadow;
    shadow.colour = colour;
    shadow.radius = juce::roundToInt (radius);
    shadow.offset = {};
    return shadow;
}
} // namespace

void ShadedLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    const auto style = voiceStyleOf (button);

    if (style.isEmpty())
    {
        FlatLookAndFeel::drawButtonBackground (g, button, backgroundColour, highlighted, down);
        return;
    }

    const auto arcColour = detail::colourProperty (button, lookProperties::arcColour, lookColours::accent);
    const auto bounds = button.getLocalBounds().toFloat();

    if (style == kScreenStyle)
    {
        // Half a pixel in, so that the one-pixel outline centred on this edge covers whole pixels
        // and stays within the button.
        const auto face = bounds.reduced (0.5f);

        // A toggled screen button is a plain fill in its arc colour, without the rim that the
        // untoggled one gets below.
        if (button.getToggleState())
        {
            g.setColour (highlighted ? arcColour.brighter (kScreenHoverBrighten) : arcColour);
            g.fillRoundedRectangle (face, kScreenRadius);
            return;
        }

        g.setColour (highlighted ? lookColours::screenFace.brighter (kScreenHoverBrighten) : lookColours::screenFace);
        g.fillRoundedRectangle (face, kScreenRadius);
        g.setColour (highlighted ? lookColours::softText : lookColours::screenRim.brighter (kScreenRimBrighten));
        g.drawRoundedRectangle (face, kScreenRadius, 1.0f);
        return;
    }

    // Any other non-empty style ends up here and is drawn as an inset segment.
    const auto segment = bounds.reduced (kSegmentInset);
    const bool active = highlighted || down;

    if (button.getToggleState())
        g.setColour (arcColour.withAlpha (active ? kSegmentToggledAlphaActive : kSegmentToggledAlpha));
    else if (active)
        g.setColour (juce::Colours::white.withAlpha (kSegmentHoverAlpha));
    else
        return;

    g.fillRoundedRectangle (segment, kSegmentRadius);
}

void ShadedLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    const auto style = voiceStyleOf (button);

    if (style.isEmpty())
    {
        FlatLookAndFeel::drawButtonText (g, button, highlighted, down);
        return;
    }

    // The toggle state takes precedence over hovering, so a toggled button's text keeps its colour
    // under the mouse.
    const auto colour = button.getToggleState() ? (style == kScreenStyle ? lookColours::screenInk : juce::Colours::white)
                        : highlighted           ? lookColours::off
                                                : lookColours::softText;

    g.setFont (monoFont (kVoiceFontHeight, true).withExtraKerningFactor (kVoiceFontKerning));
    g.setColour (colour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

void ShadedLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    // The layout runs inwards from half the side: tick, gap, track, a small inset, then the body.
    // The radius is the track's centre line. An 80 x 80 slider has side 64, track 3.97, tick 3.2
    // and gap 1.92, which gives radius 24.9 and body radius 21.4.
    const float side = juce::jmin ((float) width - 2.0f * kKnobInset, (float) height - 2.0f * kKnobInset);
    const float track = juce::jmax (kTrackPerSide * side, kMinTrack);
    const float tick = juce::jmax (kTickPerSide * side, kMinTick);
    const float tickGap = juce::jmax (kTickGapPerSide * side, kMinTickGap);
    const float radius = side / 2.0f - tick - tickGap - track / 2.0f;
    const float body = radius - track / 2.0f - kBodyInsetFromTrack;

    // With all minimum sizes in force the body is side / 2 - 8.5, so a slider 33 pixels or less
    // across draws nothing at all. The check also keeps negative radii out of the code below.
    if (body <= 0.0f)
        return;

    const auto centre = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (kKnobInset).getCentre();
    const float cx = centre.x, cy = centre.y;
    const bool enabled = slider.isEnabled();
    const bool over = slider.isMouseOverOrDragging();
    const auto arcColour = detail::colourProperty (slider, lookProperties::arcColour, lookColours::accent);
    // Position 0 lies on the start angle and 1 on the end angle, with a linear run between them.
    const float valueAngle = startAngle + position * (endAngle - startAngle);

    const auto bodyBounds = juce::Rectangle<float> (2.0f * body, 2.0f * body).withCentre (centre);
    {
        juce::Path dropped;
        // The drop is applied to the path, so the cached shadow needs no offset. A body radius of
        // 21.4 gives a drop of 2.1 and a blur of 10 pixels. The shadow has to come before the
        // body, which covers its middle.
        dropped.addEllipse (bodyBounds.translated (0.0f, kShadowDropPerRadius * body));
        shadows->draw (g, shadowOf (juce::Colours::black.withAlpha (kShadowAlpha), kShadowBlurPerRadius * body), dropped);
    }

    g.setGradientFill ({ lookColours::knobTop, cx, bodyBounds.getY(),
                         lookColours::knobBottom, cx, bodyBounds.getBottom(), false });
    g.fillEllipse (bodyBounds);

    {
        const float sheenRadius = body - 1.0f;
        // The half width is the horizontal reach of the arc's ends, so the gradient is fully
        // transparent exactly where the stroke stops: a sheen radius of 20.4 gives 20.4 * sin 54°
        // = 16.5.
        const float halfWidth = sheenRadius * std::sin (kSheenHalfAngle);
        const float a = over ? kSheenAlphaOver : kSheenAlpha;
        const auto white = juce::Colours::white;
        juce::ColourGradient sheen (white.withAlpha (0.0f), cx - halfWidth, cy,
                                    white.withAlpha (0.0f), cx + halfWidth, cy, false);
        // The shoulders carry 35% of the peak, 0.07 normally and 0.105 under the mouse, which
        // narrows the bright middle.
        sheen.addColour (0.3, white.withAlpha (kSheenShoulderAlpha * a));
        sheen.addColour (0.5, white.withAlpha (a));
        sheen.addColour (0.7, white.withAlpha (kSheenShoulderAlpha * a));
        g.setGradientFill (sheen);
        g.strokePath (detail::arcPath (cx, cy, sheenRadius, -kSheenHalfAngle, kSheenHalfAngle),
                      { juce::jmax (kSheenWidthPerRadius * body, 1.0f), juce::PathStrokeType::curved,
                        juce::PathStrokeType::rounded });
    }

    g.setColour (juce::Colours::black.withAlpha (kOuterRimAlpha));
    g.drawEllipse (bodyBounds, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (over ? kInnerRimAlphaOver : kInnerRimAlpha));
    // One pixel further in than the dark rim, so the two lines lie side by side instead of
    // covering each other.
    g.drawEllipse (bodyBounds.reduced (1.0f), 1.0f);

    g.setColour (enabled ? lookColours::off.withAlpha (kPointerAlpha) : lookColours::disabledArc);
    g.drawLine ({ detail::pointOnArc (cx, cy, kPointerFrom * body, valueAngle),
                  detail::pointOnArc (cx, cy, kPointerTo * body, valueAngle) },
                juce::jmax (kPointerWidthPerRadius * body, kMinPointerWidth));

    const juce::PathStrokeType arcStroke (track, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // The full track goes down first; the glow and the value arc are painted over it later.
    g.setColour (lookColours::shadedTrack);
    g.strokePath (detail::arcPath (cx, cy, radius, startAngle, endAngle), arcStroke);

    // The arc starts at an origin that need not be the slider's minimum, so the value angle can
    // lie on either side of it. That is why the length is tested with abs and the lit range is
    // sorted with jmin and jmax.
    const float originAngle = detail::angleOfValue (slider, detail::arcOriginValue (slider), startAngle, endAngle);
    const bool hasArc = std::abs (valueAngle - originAngle) > kEmptyArcRadians;
    const auto valueArc = detail::arcPath (cx, cy, radius, originAngle, valueAngle);
    // A missing property converts to 0, and a disabled knob is given no glow.
    const float glow = enabled ? (float) (double) slider.getProperties()[lookProperties::glow] : 0.0f;

    // Drawn after the track but before ticks and value arc, so that those stay crisp on top of the
    // blur.
    if (glow > kMinGlow)
    {
        juce::Path glowShape;
        // The glow's source is the value arc stroked 1.3 times as wide as the track. Without an
        // arc it is a disc two tracks across, placed at the value.
        if (hasArc)
            juce::PathStrokeType (kGlowStrokePerTrack * track, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (glowShape, valueArc);
        else
            glowShape = disc (detail::pointOnArc (cx, cy, radius, valueAngle), 2.0f * track);

        // Two layers form the glow: for a track of 3.97 a faint one blurred by 16 pixels and a
        // stronger one by 8. The glow level changes just the colour, which is not part of the
        // cache key, so an animated glow on a still knob reuses its masks.
        const auto wide = shadowOf (arcColour.withMultipliedAlpha (kGlowWideAlpha * glow), kGlowWideBlurPerTrack * track);
        const auto tight = shadowOf (arcColour.withMultipliedAlpha (glow), kGlowTightBlurPerTrack * track);
        shadows->draw (g, wide, glowShape);
        shadows->draw (g, tight, glowShape);
    }

    // The side is measured after the insets, so the larger tick count starts at a slider 76 pixels
    // across.
    const int ticks = side >= kLargeKnobSide ? kTicksOnLargeKnob : kTicksOnSmallKnob;
    const float lowLit = juce::jmin (originAngle, valueAngle) - kTickArcTolerance;
    const float highLit = juce::jmax (originAngle, valueAngle) + kTickArcTolerance;
    const float tickFrom = radius + track / 2.0f + tickGap;

    for (int i = 0; i < ticks; ++i)
    {
        // Dividing by ticks - 1 puts the first tick on the start angle and the last on the end
        // angle. With 21 ticks each step is 5% of the range, so an arc from the start to position
        // 0.5 lights 11 of them.
        const float angle = startAngle + (endAngle - startAngle) * (float) i / (float) (ticks - 1);
        const bool lit = enabled && angle >= lowLit && angle <= highLit;
        g.setColour (lit ? juce::Colours::white.withAlpha (kLitTickAlpha)
                         : enabled ? lookColours::shadedTick : lookColours::shadedTrack);
        g.drawLine ({ detail::pointOnArc (cx, cy, tickFrom, angle), detail::pointOnArc (cx, cy, tickFrom + tick, angle) },
                    kTickWidth);
    }

    // Painted last, over track and glow; the glow also brightens the arc by up to a quarter at
    // level 1.
    if (hasArc)
    {
        g.setColour (enabled ? arcColour.brighter (kArcGlowBrighten * glow) : lookColours::disabledArc);
        g.strokePath (valueArc, arcStroke);
    }
    else if (glow > kMinGlow)
    {
        g.setColour (arcColour.withMultipliedAlpha (glow));
        g.fillPath (disc (detail::pointOnArc (cx, cy, radius, valueAngle), track));
    }
}

void ShadedLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (lookColours::darkSurface);
    g.setColour (lookColours::screenRim.brighter (kMenuRimBrighten));
    g.drawRect (0, 0, width, height, 1);
}

void ShadedLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Separators keep the flat look's drawing; the rest of this method handles real items.
    if (isSeparator)
    {
        FlatLookAndFeel::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                            shortcutKeyText, icon, textColour);
        return;
    }

    const auto box = area.toFloat();
    const float x = box.getX(), w = box.getWidth(), m = box.getCentreY();

    // An inactive item gets no highlight, even under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour (juce::Colours::white.withAlpha (kMenuHighlightAlpha));
        g.fillRoundedRectangle (box.reduced (4.0f, 1.0f), kSegmentRadius);
    }

    const auto colour = ! isActive ? lookColours::disabledArc : isHighlighted ? juce::Colours::white : lookColours::off;
    g.setColour (colour);

    // The column for the tick is reserved whether or not the item is ticked, so that all texts
    // start at the same place. It shrinks when the item is narrower than 40 pixels.
    const float column = juce::jmin (w - 24.0f, kMenuTickColumn);

    if (isTicked)
    {
        // The column begins 12 pixels in, so at full width the tick is centred 20 pixels from the
        // left edge and ends at 24.5, clear of the text, which starts at 32.
        const float c = column / 2.0f + x + 12.0f;
        juce::Path check;
        check.startNewSubPath (c - 4.0f, m);
        check.lineTo (c - 1.0f, m + 3.0f);
        check.lineTo (c + 4.5f, m - 3.5f);
        g.strokePath (check, { kCheckWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    if (hasSubMenu)
    {
        juce::Path chevron;
        // The chevron lies 16 to 12 pixels from the right edge, within the 24 pixels that are
        // trimmed off the text area below.
        chevron.startNewSubPath (x + w - 16.0f, m - 4.0f);
        chevron.lineTo (x + w - 12.0f, m);
        chevron.lineTo (x + w - 16.0f, m + 4.0f);
        g.strokePath (chevron, { kChevronWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
    }

    auto textArea = box.withTrimmedLeft (column + kMenuTextGap).withTrimmedRight (kMenuTextGap + 8.0f);
    const auto font = getPopupMenuFont();
    g.setFont (font);

    if (shortcutKeyText.isNotEmpty())
    {
        const float shortcutWidth = font.getStringWidthFloat (shortcutKeyText) + 8.0f;
        g.setColour (colour.withMultipliedAlpha (kShortcutAlpha));
        // removeFromRight also shortens textArea, so this has to precede the item's text, which
        // then gets the remaining width and cannot run into the shortcut.
        g.drawText (shortcutKeyText, textArea.removeFromRight (shortcutWidth), juce::Justification::centredRight, false);
        // Restores the full colour for the item's text after the fainter shortcut.
        g.setColour (colour);
    }

    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}
} // namespace tovu
