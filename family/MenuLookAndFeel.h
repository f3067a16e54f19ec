// The look of a product's popup menus, from its palette and the kit's fonts.
#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovu::family
{
/** Installed on an editor, it reaches every menu shown at one of the editor's components. The family's
    boxes (InlineBox) draw from the same palette and fonts; everything else keeps its own drawing. */
class MenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The palette must outlive the look. */
    explicit MenuLookAndFeel (const Palette* palette);

    /** No menu item grows wider than this: a longer text ends in an ellipsis. */
    static constexpr int kMaxMenuItemWidth = 380;
    static constexpr int kMenuItemHeight = 24;

    juce::Font getPopupMenuFont() override;
    int getPopupMenuBorderSize() override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area, const juce::String& name) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

private:
    const Palette& palette;
};
} // namespace tovu::family
