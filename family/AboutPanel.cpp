// The About card's geometry, painting, and its mouse and key handling.
#include "AboutPanel.h"

#include "Fonts.h"
#include "Logo.h"

#include <cmath>

namespace tovu::family
{
namespace
{
// Lays out, paints and handles input for a centred card over a dimmed background. The geometry is
// worked out afresh on each call from the component's size and the info strings: bodyHeight sets
// the card's height, and the content area and the link rectangle follow from the card. Painting
// and mouse handling use the same methods, so what is drawn and what reacts to a click agree. The
// hover flag links the mouse handlers to paint.
constexpr float kCardWidth = 520.0f;
constexpr float kNarrowPanelMargin = 16.0f; // a panel narrower than the card (the pedal view) keeps this each side
constexpr float kCardBaseHeight = 230.0f;
constexpr float kMinBodyHeight = 110.0f;
// The card's 520 less 32 of side padding at both sides: the room the text has in a card of full
// width.
constexpr float kBodyWrapWidth = 456.0f;
constexpr float kBodyFontHeight = 12.5f;
constexpr float kSidePadding = 32.0f;
constexpr float kTopPadding = 28.0f;
constexpr float kLinkHeight = 16.0f;
constexpr auto kLinkText = "Finding it useful? Leave a review";
constexpr auto kMadeBy = "Made by brenvik";

// Shared by getLinkBounds and paint, so the measured width fits the drawn text.
juce::Font linkFont() { return uiFont (11.0f, 2); }
} // namespace

// The palette is kept as a plain pointer that paint reads without a null check, so it must stay
// valid for as long as the panel can paint.
AboutPanel::AboutPanel (const Palette* p, AboutInfo aboutInfo)
    : palette (p), info (std::move (aboutInfo))
{
    setWantsKeyboardFocus (true);
}

float AboutPanel::bodyHeight() const
{
    if (info.bodyText.isEmpty())
        return info.compact ? 0.0f : kMinBodyHeight;

    juce::AttributedString text;
    text.setJustification (juce::Justification::topLeft);
    text.append (info.bodyText, uiFont (kBodyFontHeight));
    juce::TextLayout layout;
    layout.createLayout (text, kBodyWrapWidth);
    // A laid-out height of 120.4 becomes 121 + 18 = 139, while 80 gives 98 and is raised to 110.
    return juce::jmax (std::ceil (layout.getHeight()) + 18.0f, kMinBodyHeight);
}

juce::Rectangle<float> AboutPanel::getCardBounds() const
{
    const auto height = kCardBaseHeight + bodyHeight();
    // A panel 400 wide gives a card of 368; from 552 upwards the card has its full 520. The inner
    // jmax keeps a panel under 32 wide from producing a negative width.
    const auto width = juce::jmin (kCardWidth, juce::jmax ((float) getWidth() - 2.0f * kNarrowPanelMargin, 0.0f));
    return { ((float) getWidth() - width) / 2.0f, ((float) getHeight() - height) / 2.0f, width, height };
}

juce::Rectangle<float> AboutPanel::getContentArea() const
{
    const auto card = getCardBounds();
    return { card.getX() + kSidePadding, card.getY() + kTopPadding,
             juce::jmax (card.getWidth() - 2.0f * kSidePadding, 0.0f),
             juce::jmax (card.getHeight() - 2.0f * kTopPadding, 0.0f) };
}

juce::Rectangle<float> AboutPanel::getLinkBounds() const
{
    if (info.reviewUrl.isEmpty())
        return {};

    const auto content = getContentArea();
    const auto width = linkFont().getStringWidthFloat (kLinkText) + 4.0f;
    return { content.getRight() - width, content.getBottom() - kLinkHeight, width, kLinkHeight };
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));

    const auto card = getCardBounds();
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (card.getX() - 4.0f, card.getY() + 4.0f, card.getWidth() + 8.0f, card.getHeight() + 8.0f, 20.0f);

    g.setGradientFill (juce::ColourGradient::vertical (palette->panel.brighter (0.12f), card.getY(),
                                                       palette->panel.darker (0.1f), card.getBottom()));
    g.fillRoundedRectangle (card, 16.0f);
    g.setColour (palette->line.brighter (0.2f));
    g.drawRoundedRectangle (card.reduced (0.5f), 16.0f, 1.0f);

    // The glow line along the card's top edge.
    const auto glowLeft = card.getX() + 30.0f, glowRight = card.getRight() - 30.0f;
    // Both ends have zero alpha and the middle stop has 0x8c, so the line fades out towards the
    // card's corners.
    juce::ColourGradient glow (palette->accent.withAlpha ((juce::uint8) 0), glowLeft, 0.0f,
                               palette->accent.withAlpha ((juce::uint8) 0), glowRight, 0.0f, false);
    glow.addColour (0.5, palette->accent.withAlpha ((juce::uint8) 0x8c));
    g.setGradientFill (glow);
    g.fillRect (glowLeft, card.getY() + 0.5f, glowRight - glowLeft, 1.0f);

    // Items are stacked from the top, each taking at most what is left.
    const auto content = getContentArea();
    auto rest = content;

    const auto logoRow = rest.removeFromTop (20.0f);
    drawLogo (g, logoRow.withWidth (84.0f), palette->text);
    rest.removeFromTop (14.0f);

    g.setColour (palette->text);
    g.setFont (displayFont (26.0f).withExtraKerningFactor (0.14f));
    g.drawText (info.productName, rest.removeFromTop (34.0f), juce::Justification::centredLeft, false);

    g.setColour (palette->accent);
    g.setFont (uiFont (9.5f, 2).withExtraKerningFactor (0.2f));
    g.drawText (info.subtitle.toUpperCase() + "     VERSION " + info.version, rest.removeFromTop (16.0f),
                juce::Justification::centredLeft, false);
    rest.removeFromTop (16.0f);

    if (info.bodyText.isNotEmpty())
    {
        g.setColour (palette->text.withAlpha ((juce::uint8) 0xe0));
        g.setFont (uiFont (kBodyFontHeight));
        // The same bodyHeight went into the card's height, so the rows below keep their room
        // however long the text is.
        g.drawFittedText (info.bodyText, rest.removeFromTop (bodyHeight()).toNearestInt(),
                          juce::Justification::topLeft, 40, 1.0f);
    }

    g.setColour (palette->textDim);
    g.setFont (uiFont (11.0f));
    // What is left still ends at the content's bottom, so this line and the review link share the
    // bottom row, one at each side.
    g.drawText (kMadeBy, rest, juce::Justification::bottomLeft, false);

    if (info.reviewUrl.isNotEmpty())
    {
        const auto link = getLinkBounds();
        const auto colour = linkHovered ? palette->accent.brighter (0.25f) : palette->accent;
        g.setColour (colour);
        g.setFont (linkFont());
        g.drawText (kLinkText, link, juce::Justification::centredRight, false);

        if (linkHovered)
            g.fillRect (link.getX() + 2.0f, link.getY() + link.getHeight() / 2.0f + 7.0f, link.getWidth() - 2.0f, 1.0f);
    }

    if (info.footerText.isNotEmpty())
    {
        // The 22 clears the link's row of 16 by 6. Below the body 174 - 100 = 74 remain, of which
        // the footer takes 22 + 28 = 50; the jmax keeps it under the rows above should there be
        // less.
        const auto bottom = content.getBottom() - 22.0f;
        const auto top = juce::jmax (bottom - 28.0f, rest.getY());

        if (bottom > top)
        {
            g.setColour (palette->textDim.withAlpha ((juce::uint8) 0xbf));
            g.setFont (uiFont (9.5f));
            g.drawFittedText (info.footerText, juce::Rectangle<float> (content.getX(), top, content.getWidth(), bottom - top)
                                                   .toNearestInt(),
                              juce::Justification::bottomLeft, 2, 1.0f);
        }
    }
}

void AboutPanel::mouseMove (const juce::MouseEvent& e)
{
    const auto hovered = info.reviewUrl.isNotEmpty() && getLinkBounds().contains (e.position);

    // Moves that stay on or off the link end here, so the cursor and the repaint change only when
    // its edge is crossed.
    if (hovered == linkHovered)
        return;

    linkHovered = hovered;
    setMouseCursor (hovered ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint (getLinkBounds().getSmallestIntegerContainer().expanded (2, 10));
}

void AboutPanel::mouseExit (const juce::MouseEvent&)
{
    if (! linkHovered)
        return;

    linkHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void AboutPanel::mouseUp (const juce::MouseEvent& e)
{
    if (info.reviewUrl.isNotEmpty() && getLinkBounds().contains (e.position))
    {
        if (openLink)
            openLink (juce::URL (info.reviewUrl));
        // A click on the link ends here even if openLink is empty, and the card stays open.
        return;
    }

    if (getCardBounds().contains (e.position))
        return;

    if (onClose)
        onClose();
}

bool AboutPanel::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Returning false leaves the key to other components: this covers other keys, Escape with
    // Shift, Ctrl or Alt, and a panel with no onClose to call.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || modifiers.isShiftDown() || modifiers.isCtrlDown()
        || modifiers.isAltDown() || ! onClose)
        return false;

    onClose();
    return true;
}
} // namespace tovu::family
