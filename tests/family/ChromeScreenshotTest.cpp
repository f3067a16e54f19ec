// Renders the family chrome (header, footer, pills, help strip, About card) at scale 1 and 2 and saves
// the pictures as test artifacts for a person to look at.
#include "family/AboutPanel.h"
#include "family/Fonts.h"
#include "family/Footer.h"
#include "family/Header.h"

#include "Artifacts.h"
#include "FamilyTestData.h"
#include "SettingsHome.h"

#include <gtest/gtest.h>

namespace
{
using family_testing::fixedPreset;
using family_testing::productPalette;
using testing_support::saveArtifact;

// A stand-in for the product's content: the chrome around a panel with text in every kit font.
class ChromeDemo : public juce::Component
{
public:
    // Lays the parts out by hand in a 1300 by 830 window. The size is set first because the About
    // panel later copies the local bounds. Header and footer keep 24 on each side (1300 - 2 * 24 =
    // 1252), and the pill is centred: (1300 - 400) / 2 = 450.
    explicit ChromeDemo (bool withAbout)
    {
        setSize (1300, 830);
        header.setBounds (24, 14, 1252, 56);
        addAndMakeVisible (header);
        footer.setBounds (24, 830 - 48, 1252, 36);
        footer.getSizeButton().percent = 90;
        addAndMakeVisible (footer);
        compactPill.style = 1;
        compactPill.setBounds (450, 700, 400, 34);
        addAndMakeVisible (compactPill);

        // The text holds UTF-8 bytes, which a juce::String must be told about through
        // CharPointer_UTF8; a plain char pointer is taken as ASCII.
        tovu::setHelp (keyLine, juce::CharPointer_UTF8 ("Key"),
                       juce::CharPointer_UTF8 ("B\xe2\x99\xad minor, found by listening. Click to pick the key yourself."));
        // No mouse hovers over a snapshot, so the strip is handed its target directly. The target
        // carries just the help properties and is not added as a child.
        footer.getStrip().showHelpOf (&keyLine);

        if (withAbout)
        {
            about = std::make_unique<tovu::family::AboutPanel> (&palette, family_testing::productAboutInfo());
            about->setBounds (getLocalBounds());
            // Added last, so that it is drawn over the header, footer and pill.
            addAndMakeVisible (*about);
        }
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (palette.background);
        const juce::Rectangle<float> card (24.0f, 96.0f, 1252.0f, 580.0f);
        g.setColour (palette.panel);
        g.fillRoundedRectangle (card, 6.0f);
        g.setColour (palette.line);
        // A 1-pixel line is centred on its path, so moving the path in by half a pixel keeps the
        // whole stroke inside the card.
        g.drawRoundedRectangle (card.reduced (0.5f), 6.0f, 1.0f);

        auto row = card.reduced (40.0f, 36.0f);
        // Draws one line and cuts its strip off the top of row, which is captured by reference, so
        // the order of the calls is the order on screen. A strip is 1.8 font heights: the 40-high
        // title takes 72. All the lines together take about 274 of the 508 available, so none runs
        // out of room.
        const auto line = [&] (const juce::Font& font, juce::Colour colour, const char* text)
        {
            g.setFont (font);
            g.setColour (colour);
            g.drawText (juce::String (juce::CharPointer_UTF8 (text)), row.removeFromTop (font.getHeight() * 1.8f),
                        juce::Justification::centredLeft, false);
        };
        line (tovu::displayFont (40.0f).withExtraKerningFactor (0.1f), palette.text, "F\xe2\x99\xaf MINOR \xc2\xb7 B\xe2\x99\xad");
        line (tovu::labelFont (12.0f), palette.accent, "KEY  C\xe2\x99\xaf  D\xe2\x99\xaf  F\xe2\x99\xaf  G\xe2\x99\xaf  A\xe2\x99\xaf  (LABEL FONT)");
        for (int weight = 0; weight < 4; ++weight)
            line (tovu::uiFont (18.0f, weight), palette.text,
                  "Inter: E\xe2\x99\xad major, G\xe2\x99\xaf minor, 0123456789 glitter swirl bloom");
        // The literals are split after the note signs because a hex escape swallows all hex digits
        // that follow: joined, the 4 would become part of the escape before it.
        line (tovu::monoFont (14.0f), palette.textDim, "JetBrains Mono: -12.0 dB  440 Hz  C\xe2\x99\xaf" "4  B\xe2\x99\xad" "3");
        line (tovu::monoFont (14.0f, true), palette.textDim, "JetBrains Mono Bold: 1.0.2  100%");
    }

private:
    // Declared first, since the members below are initialised with its address and must be
    // destroyed before it.
    tovu::family::Palette palette = productPalette();
    tovu::family::Header header { &palette, "VELDORAN", "In-key granular reverb",
                                  fixedPreset ("Pads", "Wide Glow", true) };
    tovu::family::Footer footer { *this, &palette };
    tovu::family::PresetPill compactPill { &palette, fixedPreset ("Drones", juce::CharPointer_UTF8 ("F\xe2\x99\xaf Cathedral"), false) };
    juce::Component keyLine;
    std::unique_ptr<tovu::family::AboutPanel> about;
};

// Samples every second pixel in both directions, a quarter of the image: 650 * 415 = 269750
// samples at scale 1. The comparison is exact, so a slightly blended edge pixel counts as unlike
// too.
int pixelsUnlike (const juce::Image& image, juce::Colour background)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            if (image.getPixelAt (x, y) != background)
                ++count;
    return count;
}
} // namespace

TEST (ChromeScreenshot, RendersHeaderFooterPillsAndAboutCardAtScaleOneAndTwo)
{
    // Comes before the first demo, because the footer's help strip reads its on/off switch from
    // the settings.
    testing_support::useTemporarySettingsHome();

    for (const bool withAbout : { false, true })
    {
        ChromeDemo demo (withAbout);

        for (const float scale : { 1.0f, 2.0f })
        {
            // The snapshot paints the component and its children into an image, so no window has
            // to be open.
            const auto image = demo.createComponentSnapshot (demo.getLocalBounds(), true, scale);
            // A wrong size ends the test before a misleading picture is saved.
            ASSERT_EQ (image.getWidth(), juce::roundToInt (1300 * scale));
            ASSERT_EQ (image.getHeight(), juce::roundToInt (830 * scale));
            EXPECT_GT (pixelsUnlike (image, productPalette().background), 1000);

            const auto name = juce::String (withAbout ? "family-about" : "family-chrome") + "@"
                              + juce::String ((int) scale) + "x.png";
            const auto file = saveArtifact (image, name);
            EXPECT_GT (file.getSize(), 1000) << file.getFullPathName();
        }
    }
}
