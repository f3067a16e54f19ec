// The footer's layout and the size button.
#include "Footer.h"

#include "Fonts.h"

namespace tovu::family
{
// Lays out one row with a help strip on the left and a fixed-width size button on the right.
// resized() reserves the button's width first and gives the strip what is left after a gap. The
// button draws the scale it was last given and passes its click out through the footer's callback.
// Both classes keep the palette as a raw pointer, so it must outlive them.
Footer::SizeButton::SizeButton (const Palette* p) : juce::Button ("Size"), palette (p) {}

void Footer::SizeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = getWidth(), h = getHeight();

    if (highlighted || down)
    {
        g.setColour (palette->controlHover);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 6.0f);
    }

    // There is a margin of 10 on each side: a width of 84 leaves 64, split into 32 for the word
    // and 32 for the number.
    const auto inner = juce::jmax (w - 20, 0);
    const auto labelWidth = juce::jmin (inner, 32);

    g.setColour (highlighted ? palette->text : palette->text.withAlpha ((juce::uint8) 0xbf));
    g.setFont (uiFont (10.0f, 2).withExtraKerningFactor (0.16f));
    g.drawText ("SIZE", 10, 0, labelWidth, h, juce::Justification::centredLeft, false);

    g.setColour (palette->textDim);
    g.setFont (monoFont (10.0f));
    g.drawText (juce::String (percent) + "%", 10 + labelWidth, 0, inner - labelWidth, h,
                juce::Justification::centredLeft, false);
}

Footer::Footer (juce::Component& root, const Palette* p)
    : palette (p), strip (root), sizeButton (p)
{
    // Accent and off get the same colour, so the "?" button shows its state by brightness and
    // opacity, not hue.
    strip.accentColour = palette->text;
    strip.textColour = palette->textDim;
    strip.lineColour = palette->line;
    strip.offColour = palette->text;
    strip.repaint();
    addAndMakeVisible (strip);

    sizeButton.onClick = [this]
    {
        if (onSizeClick)
            onSizeClick (sizeButton);
    };
    setHelp (sizeButton, "Window Size", "Choose a size for the window. You can also drag its bottom-right corner.");
    addAndMakeVisible (sizeButton);
}

void Footer::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At width 400 the button starts at 316 and the strip is 306 wide. At width 60 the button is
    // centred at -12, cut equally on both sides, and the strip gets 0.
    const auto r = w - juce::jmin (w, kSizeButtonWidth);
    const auto x = w < kSizeButtonWidth ? (w - kSizeButtonWidth) / 2 : r;

    sizeButton.setBounds (x, (h - kSizeButtonHeight) / 2, kSizeButtonWidth, kSizeButtonHeight);
    strip.setBounds (0, 0, r - juce::jmin (r, kStripGap), h);
}
} // namespace tovu::family
