// The look of a product's popup menus, from its palette and the kit's fonts.
#include "MenuLookAndFeel.h"

#include "Fonts.h"
#include "PresetPill.h"

namespace tovu::family
{
namespace
{
// Measures and paints popup menu items on one shared column grid: a tick column at the left, the
// text, and a submenu column at the right. The framework first asks for each item's ideal size,
// then calls the drawing methods with the area it settled on. Both sides use the same column
// widths and font, so a change to one must be matched in the other.
constexpr int kMenuBorder = 5;
constexpr int kSeparatorHeight = 9;
constexpr float kTickColumn = 24.0f;
constexpr float kSubMenuColumn = 22.0f;
} // namespace

MenuLookAndFeel::MenuLookAndFeel (const Palette* p) : palette (*p)
{
    // These are copies taken at construction, while the drawing methods below read the palette
    // each time they run.
    setColour (juce::PopupMenu::backgroundColourId, palette.panel);
    setColour (juce::PopupMenu::textColourId, palette.text);
    setColour (juce::PopupMenu::headerTextColourId, palette.textDim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, palette.controlHover);
    setColour (juce::PopupMenu::highlightedTextColourId, palette.text);
}

//==============================================================================
juce::Font MenuLookAndFeel::getPopupMenuFont()
{
    return uiFont (14.0f, 1);
}

int MenuLookAndFeel::getPopupMenuBorderSize()
{
    return kMenuBorder;
}

void MenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (palette.panel);
    g.setColour (palette.line.brighter (0.3f));
    g.drawRect (0, 0, width, height, 1);
}

void MenuLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = kSeparatorHeight;
        return;
    }
    // A standard height of zero or less means none was set, and the kit's own is used.
    idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : kMenuItemHeight;
    const auto textWidth = (int) std::ceil (getPopupMenuFont().getStringWidthFloat (text));
    // Both columns count even for an item with no tick or submenu, plus 8 px to spare: a 100.3 px
    // text gives 101 + 46 + 8 = 155. Texts over 326 px reach the cap of 380.
    idealWidth = juce::jmin (kMaxMenuItemWidth, textWidth + (int) (kTickColumn + kSubMenuColumn) + 8);
}

// The shortcut text and the icon are left unnamed and are not drawn.
void MenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String&, const juce::Drawable*,
                                           const juce::Colour* textColour)
{
    auto r = area.toFloat();
    if (isSeparator)
    {
        g.setColour (palette.line.brighter (0.2f));
        g.fillRect (r.reduced (8.0f, 0.0f).withHeight (1.0f).withCentre (r.getCentre()));
        return;
    }

    // An inactive item gets no highlight, even under the mouse.
    if (isHighlighted && isActive)
    {
        g.setColour (palette.controlHover.brighter (0.25f));
        g.fillRoundedRectangle (r.reduced (2.0f, 1.0f), 3.0f);
    }

    // Being inactive outranks an item's own colour, which in turn outranks the palette's text
    // colour.
    const auto colour = ! isActive ? palette.textDim : textColour != nullptr ? *textColour : palette.text;
    const auto middle = r.getCentreY();
    if (isTicked)
    {
        const auto c = r.getX() + kTickColumn * 0.5f + 2.0f;
        juce::Path tick;
        tick.startNewSubPath (c - 4.0f, middle);
        tick.lineTo (c - 1.0f, middle + 3.0f);
        tick.lineTo (c + 4.5f, middle - 3.5f);
        g.setColour (palette.accent);
        g.strokePath (tick, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    if (hasSubMenu)
        drawChevron (g, { r.getRight() - kSubMenuColumn * 0.5f, middle + 0.5f }, +1,
                     isHighlighted ? palette.text : palette.textDim);

    g.setColour (colour);
    g.setFont (getPopupMenuFont());
    // Trimmed by both columns whether or not they are filled, so ticked and unticked texts line
    // up.
    const auto textArea = r.withTrimmedLeft (kTickColumn).withTrimmedRight (kSubMenuColumn);
    g.drawText (text, textArea, juce::Justification::centredLeft, true);
}

void MenuLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& name)
{
    g.setColour (palette.textDim);
    g.setFont (labelFont (10.0f));
    // Starts at the same left edge as the item texts; trimming 4 px from the top moves the centred
    // text down by 2.
    g.drawText (name.toUpperCase(), area.toFloat().withTrimmedLeft (kTickColumn).withTrimmedRight (8.0f).withTrimmedTop (4.0f),
                juce::Justification::centredLeft, true);
}

} // namespace tovu::family
