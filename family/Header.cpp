// The header's layout and painting, and the About button.
#include "Header.h"

#include "Fonts.h"
#include "InfoStrip.h"
#include "Logo.h"

namespace tovu::family
{
namespace
{
// Draws the logo, divider and two lines of text itself, and hosts the preset pill and the About
// button as child components. resized() places the children from fixed sizes, while paint() works
// out the left side on its own from the logo's width. The two share no layout values, so a change
// to a width on one side does not move the other. The palette is held by pointer and must outlive
// the header and its children.
constexpr int kPillWidth = 400;
constexpr int kPillHeight = 34;
constexpr int kInfoButtonSize = 30;
constexpr float kDividerGap = 14.0f;
constexpr float kTextGap = 15.0f;
constexpr float kTextColumnWidth = 240.0f;
} // namespace

InfoButton::InfoButton (const Palette* p) : juce::Button ("About"), palette (p) {}

void InfoButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A margin of 2 stays free on each side, so a button 30 wide gets a circle 26 wide. Tiny sizes
    // stop at 0 rather than going negative.
    const auto E = (float) juce::jmax (getWidth() - 4, 0);
    const auto F = (float) juce::jmax (getHeight() - 4, 0);

    g.setColour (down ? palette->control.darker (0.2f) : highlighted ? palette->controlHover : palette->control);
    g.fillEllipse (2.0f, 2.0f, E, F);
    g.setColour (highlighted ? palette->accent.withAlpha ((juce::uint8) 0x99) : palette->line.brighter (0.3f));
    // A stroke straddles its path, so the half-pixel inset puts its outer edge on the edge of the
    // fill: for a circle from 2 to 28 the path runs from 2.5 to 27.5.
    g.drawEllipse (2.5f, 2.5f, juce::jmax (E - 1.0f, 0.0f), juce::jmax (F - 1.0f, 0.0f), 1.0f);

    g.setColour (highlighted ? palette->accent : palette->text.withAlpha ((juce::uint8) 0xd9));
    g.setFont (uiFont (12.5f, 3));
    g.drawText ("i", juce::Rectangle<float> (2.0f, 2.0f, E, F), juce::Justification::centred, false);
}

Header::Header (const Palette* p, juce::String name, juce::String sub, PresetModel model)
    : palette (p), productName (std::move (name)), subtitle (std::move (sub)), pill (p, std::move (model)),
      infoButton (p)
{
    // The help search climbs from the component under the mouse to its parents, so this text also
    // covers parts inside the pill that have no help of their own.
    setHelp (pill, "Presets",
             "Ready-made settings. Click for the list; the arrows step through. "
             "A * means you've changed something since it loaded.");
    addAndMakeVisible (pill);

    infoButton.onClick = [this]
    {
        // The callback is looked up at the click, so it may be assigned after construction or left
        // empty.
        if (onInfo)
            onInfo();
    };
    setHelp (infoButton, "About", "Shows the version, who made this plugin and a link to leave a review.");
    addAndMakeVisible (infoButton);
}

void Header::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At width 1000 the pill spans 300 to 700. Below 400 its x turns negative and it overhangs
    // both edges equally.
    pill.setBounds ((w - kPillWidth) / 2, (h - kPillHeight) / 2, kPillWidth, kPillHeight);
    infoButton.setBounds (w - kInfoButtonSize, (h - kInfoButtonSize) / 2, kInfoButtonSize, kInfoButtonSize);
}

void Header::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto y = (h - kLogoHeight) / 2.0f;
    // A header narrower than the logo centres it, so both ends are cut by the same amount.
    const auto logoX = w < kLogoWidth ? (w - kLogoWidth) / 2.0f : 0.0f;
    drawLogo (g, { logoX, y, kLogoWidth, kLogoHeight }, palette->text);

    // The gaps shrink when the header is too narrow: each takes at most what is left.
    juce::Rectangle<float> row (logoX + kLogoWidth, y, juce::jmax (w - logoX - kLogoWidth, 0.0f), kLogoHeight);
    // With the logo at 0 and enough width, the row starts at about 115.9, the divider is drawn at
    // 129.9 and the text starts at 145.9. The order of these removals is what sets those
    // positions.
    row.removeFromLeft (kDividerGap);
    g.setColour (palette->line.brighter (0.3f));
    g.fillRect (row.removeFromLeft (1.0f));
    row.removeFromLeft (kTextGap);
    const auto u = row.getX();
    // 32 is the title's 20 plus the subtitle's 12. In a header 60 high the title starts at 14 and
    // the subtitle at 34.
    const auto top = (h - 32.0f) / 2.0f;

    g.setColour (palette->text);
    g.setFont (displayFont (17.0f).withExtraKerningFactor (0.18f));
    g.drawText (productName, juce::Rectangle<float> (u, top, kTextColumnWidth, 20.0f),
                juce::Justification::centredLeft, false);

    g.setColour (palette->accent);
    g.setFont (uiFont (8.5f, 2).withExtraKerningFactor (0.22f));
    g.drawText (subtitle.toUpperCase(), juce::Rectangle<float> (u, top + 20.0f, kTextColumnWidth, 12.0f),
                juce::Justification::centredLeft, false);
}
} // namespace tovu::family
