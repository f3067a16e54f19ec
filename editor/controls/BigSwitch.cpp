// The big switch's face: panel, caption, glowing ring, round button with its icon, and the state text.
#include "BigSwitch.h"

#include "Drawing.h"
#include "family/Fonts.h"

namespace VaelUI
{
namespace
{
constexpr float kPanelCorner = 6.0f;
// Ring, button and icon share one centre at y = 70: 43 + 54/2, 49 + 42/2 and 59 + 22/2. Changing a
// size means moving its top by half as much the other way.
constexpr float kRingTop = 43.0f, kRingSize = 54.0f, kRingThickness = 2.0f;
constexpr float kRingGlowThickness = 2.4f;
constexpr int kRingGlowRadius = 9;
constexpr float kButtonTop = 49.0f, kButtonSize = 42.0f, kButtonShadowDrop = 1.5f;
// The inset is half the thickness, which puts the rim's outer edge exactly on the button's edge.
constexpr float kRimInset = 0.4f, kRimThickness = 0.8f;
constexpr float kIconTop = 59.0f, kIconSize = 22.0f, kIconStroke = 1.4f;
constexpr float kStateTextTop = 104.0f;
} // namespace

BigSwitch::BigSwitch (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID,
                      const juce::String& labelText, const juce::Path& iconPath)
    : label (labelText), icon (iconPath), bound (state, parameterID, [this] { repaint(); })
{
    setRepaintsOnMouseActivity (true);
}

// Paints back to front at fixed heights; only the horizontal centre follows the width. The on
// state is read from the parameter each time, so a change made by the host looks the same as a
// click.
void BigSwitch::paint (juce::Graphics& g)
{
    const auto on = bound.isOn();
    const auto hover = isMouseOver (true);
    const auto width = (float) getWidth();
    const auto cx = width / 2.0f;
    const auto lit = Colours::accent.interpolatedWith (Colours::white, 0.45f);

    drawPanel (g, getLocalBounds().toFloat(), kPanelCorner);
    drawCapsLabel (g, label, { 0.0f, 9.0f, width, 20.0f }, juce::Justification::centred);

    const juce::Rectangle<float> ring { cx - kRingSize / 2.0f, kRingTop, kRingSize, kRingSize };
    if (on)
    {
        juce::Path outline;
        outline.addEllipse (ring);
        juce::Path glow;
        // The ring is turned into a thin band before it is blurred. A shadow of the plain ellipse
        // would be that of a filled disc, not light along the ring.
        juce::PathStrokeType (kRingGlowThickness).createStrokedPath (glow, outline);
        // This paints only the blur, so the ring itself is still drawn afterwards, in the colour
        // either branch leaves set.
        juce::DropShadow (Colours::accent.withAlpha ((juce::uint8) 0x8c), kRingGlowRadius, {}).drawForPath (g, glow);
        g.setColour (Colours::accent);
    }
    else
    {
        g.setColour (hover ? Colours::track.brighter (0.4f) : Colours::track);
    }
    g.drawEllipse (ring, kRingThickness);

    const juce::Rectangle<float> button { cx - kButtonSize / 2.0f, kButtonTop, kButtonSize, kButtonSize };
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    // The shadow goes first and 1.5 px lower, so only a thin crescent stays visible under the
    // button.
    g.fillEllipse (button.translated (0.0f, kButtonShadowDrop));
    g.setGradientFill (juce::ColourGradient::vertical (Colours::knobTop, button.getY(), Colours::knobBottom,
                                                       button.getBottom()));
    g.fillEllipse (button);
    g.setColour (Colours::knobRim);
    g.drawEllipse (button.reduced (kRimInset), kRimThickness);

    // On takes precedence over hover: a lit icon does not change under the mouse.
    g.setColour (on ? lit : hover ? Colours::white.withAlpha ((juce::uint8) 0xd9) : Colours::textSoft);
    g.strokePath (fittedIcon, juce::PathStrokeType (kIconStroke, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));

    const juce::Rectangle<float> stateArea { 0.0f, kStateTextTop, width, 14.0f };
    // These words are fixed and do not depend on the label or the parameter, so a switch bound to
    // something else would still read FROZEN and OFF.
    if (on)
        drawGlowText (g, "FROZEN", tovu::monoFont (10.0f), stateArea, juce::Justification::centredTop, lit, 0.8f);
    else
        drawGlowText (g, "OFF", tovu::monoFont (10.0f), stateArea, juce::Justification::centredTop,
                      Colours::textSoft, 0.0f);
}

// Starts again from the untouched icon on every resize, so scaling never accumulates. The path
// stays empty until the first resize.
void BigSwitch::resized()
{
    const juce::Rectangle<float> iconBox { (float) getWidth() / 2.0f - kIconSize / 2.0f, kIconTop, kIconSize, kIconSize };
    fittedIcon = icon;
    // A path without width or height gives no scale to fit by and is left as it is. Otherwise
    // proportions are kept: a 24 by 12 icon becomes 22 by 11, centred in the box.
    if (! fittedIcon.getBounds().isEmpty())
        fittedIcon.applyTransform (fittedIcon.getTransformToScaleToFit (iconBox, true, juce::Justification::centred));
}

void BigSwitch::mouseDown (const juce::MouseEvent&)
{
    // Flips on the press as one complete gesture, so there is nothing to finish on release.
    bound.toggle();
}

// The state must contain a parameter called "freeze", since the binding dereferences what it looks
// up. The caller owns the result.
std::unique_ptr<BigSwitch> makeFreezeSwitch (juce::AudioProcessorValueTreeState& state, const juce::Path& icon)
{
    auto freezeSwitch = std::make_unique<BigSwitch> (state, "freeze", "FREEZE", icon);
    freezeSwitch->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return freezeSwitch;
}
} // namespace VaelUI
