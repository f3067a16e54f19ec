// The embedded typefaces, the note signs drawn from JetBrains Mono, and the logo's size and colour.
#include "family/Fonts.h"
#include "family/Logo.h"

#include <VaelBinaryData.h>

#include <gtest/gtest.h>

namespace
{
juce::Path outlineOf (const juce::Font& font, const juce::String& character)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, character, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}

// How alike two outlines are once each is stretched over the same square: the share of grid points
// that both cover or both leave empty.
double likeness (const juce::Path& a, const juce::Path& b)
{
    constexpr int kGrid = 32;
    const auto ba = a.getBounds(), bb = b.getBounds();
    int same = 0;
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x)
        {
            const auto fx = (x + 0.5f) / kGrid, fy = (y + 0.5f) / kGrid;
            const auto inA = a.contains (ba.getX() + fx * ba.getWidth(), ba.getY() + fy * ba.getHeight());
            const auto inB = b.contains (bb.getX() + fx * bb.getWidth(), bb.getY() + fy * bb.getHeight());
            same += inA == inB ? 1 : 0;
        }
    return same / double (kGrid * kGrid);
}

// JUCE 7 names a typeface made from font data by the font's family and style under FreeType, but by its
// full name with no style on Windows (GDI).
std::pair<juce::String, juce::String> embeddedName (const juce::String& family, const juce::String& style)
{
   #if JUCE_WINDOWS
    return { family + " " + style, {} };
   #else
    return { family, style };
   #endif
}

// The area covered by pixels that are not transparent.
juce::Rectangle<int> drawnBounds (const juce::Image& image)
{
    juce::Rectangle<int> bounds;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                          : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

juce::Image drawLogoImage (juce::Rectangle<float> area, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    tovu::family::drawLogo (g, area, colour);
    return image;
}
} // namespace

TEST (Fonts, WeightsPickTheInterStylesAndUnknownWeightsGiveRegular)
{
    const std::pair<int, const char*> weights[] { { 0, "Regular" }, { 1, "Medium" }, { 2, "Semi Bold" },
                                                  { 3, "Bold" }, { 7, "Regular" }, { -1, "Regular" } };
    for (const auto& [weight, style] : weights)
    {
        const auto face = tovu::uiTypeface (weight);
        ASSERT_NE (face, nullptr);
        const auto [name, expectedStyle] = embeddedName ("Inter", style);
        EXPECT_EQ (face->getName(), name) << weight;
        EXPECT_EQ (face->getStyle(), expectedStyle) << weight;
    }
    EXPECT_EQ (tovu::uiTypeface (7), tovu::uiTypeface (0));
    EXPECT_EQ (tovu::uiTypeface (2), tovu::uiTypeface (2)) << "made once per process";
}

TEST (Fonts, EachFunctionUsesItsTypefaceAtTheGivenHeight)
{
    EXPECT_FLOAT_EQ (tovu::uiFont (12.0f, 1).getHeight(), 12.0f);
    EXPECT_EQ (tovu::monoFont (10.0f).getTypefaceName(), embeddedName ("JetBrains Mono", "Regular").first);
    EXPECT_EQ (tovu::monoFont (10.0f).getTypefaceStyle(), embeddedName ("JetBrains Mono", "Regular").second);
    EXPECT_EQ (tovu::monoFont (10.0f, true).getTypefaceName(), embeddedName ("JetBrains Mono", "Bold").first);
    EXPECT_EQ (tovu::monoFont (10.0f, true).getTypefaceStyle(), embeddedName ("JetBrains Mono", "Bold").second);
    EXPECT_EQ (tovu::displayFont (17.0f).getTypefaceName(), embeddedName ("Michroma", "Regular").first);
    EXPECT_FLOAT_EQ (tovu::displayFont (17.0f).getHeight(), 17.0f);
}

// A font system that finds no face by the given name draws with a substitute (GDI does), which the names
// above would not show, and JUCE 7 sizes a font by different metrics on Windows (GDI) and elsewhere: the
// embedded faces must measure as themselves, at the same size on every platform.
TEST (Fonts, EachEmbeddedFaceMeasuresAsItselfAtTheSameSizeEverywhere)
{
    const juce::String word ("Wavelength");
    for (int weight = 1; weight < 4; ++weight)
        EXPECT_GT (tovu::uiFont (40.0f, weight).getStringWidthFloat (word),
                   tovu::uiFont (40.0f, weight - 1).getStringWidthFloat (word)) << "heavier Inter is wider, weight " << weight;

    for (const bool bold : { false, true })
        EXPECT_FLOAT_EQ (tovu::monoFont (40.0f, bold).getStringWidthFloat ("iiii"),
                         tovu::monoFont (40.0f, bold).getStringWidthFloat ("MMMM")) << "JetBrains Mono is monospaced";
    EXPECT_LT (tovu::uiFont (40.0f, 0).getStringWidthFloat ("iiii"), tovu::uiFont (40.0f, 0).getStringWidthFloat ("MMMM"));

    // The ascent's share of each font's height, from the ascender and descender of its hhea table.
    const std::pair<juce::Font, float> faces[] { { tovu::uiFont (40.0f, 0), 2728.0f / (2728.0f + 680.0f) },
                                                 { tovu::uiFont (40.0f, 3), 2728.0f / (2728.0f + 680.0f) },
                                                 { tovu::monoFont (40.0f), 1020.0f / (1020.0f + 300.0f) },
                                                 { tovu::displayFont (40.0f), 2368.0f / (2368.0f + 544.0f) } };
    for (const auto& [font, ascentShare] : faces)
        EXPECT_NEAR (font.getAscent(), 40.0f * ascentShare, 0.05f) << font.getTypefaceName();
}

TEST (Fonts, LabelFontIsSemiBoldWithWiderSpacing)
{
    const auto label = tovu::labelFont (12.0f);
    const auto semiBold = tovu::uiFont (12.0f, 2);
    EXPECT_EQ (label.getTypefaceName(), embeddedName ("Inter", "Semi Bold").first);
    EXPECT_EQ (label.getTypefaceStyle(), embeddedName ("Inter", "Semi Bold").second);
    EXPECT_FLOAT_EQ (label.getHeight(), semiBold.getHeight());
    EXPECT_FLOAT_EQ (label.getExtraKerningFactor(), 0.12f);
    EXPECT_GT (label.getStringWidthFloat ("PRESETS"), semiBold.getStringWidthFloat ("PRESETS"));
}

TEST (Fonts, SharpsAndFlatsAreRealSignsInEveryInterAndMichromaFont)
{
    // Inter itself has no sharp: its outline is the missing-glyph box.
    const auto bareInter = juce::Typeface::createSystemTypefaceFor (VaelBinaryData::InterRegular_otf,
                                                                    (size_t) VaelBinaryData::InterRegular_otfSize);
    const auto box = outlineOf (juce::Font (bareInter).withHeight (40.0f), juce::CharPointer_UTF8 ("\xe2\x99\xaf"));

    for (const auto* sign : { "\xe2\x99\xaf", "\xe2\x99\xad" })
    {
        const juce::String text (juce::CharPointer_UTF8 { sign });
        ASSERT_LT (likeness (box, outlineOf (tovu::monoFont (40.0f), text)), 0.8)
            << "the missing-glyph box looks unlike the sign";

        // Regular and Medium take the signs from JetBrains Mono Regular, the heavier weights from its Bold.
        const std::pair<juce::Font, bool> fonts[] { { tovu::uiFont (40.0f, 0), false }, { tovu::uiFont (40.0f, 1), false },
                                                    { tovu::labelFont (40.0f), true }, { tovu::uiFont (40.0f, 3), true },
                                                    { tovu::displayFont (40.0f), false } };
        for (const auto& [font, bold] : fonts)
        {
            SCOPED_TRACE (font.getTypefaceName() + " " + font.getTypefaceStyle() + " " + text);
            const auto drawn = outlineOf (font, text);
            ASSERT_FALSE (drawn.isEmpty());
            EXPECT_GT (likeness (drawn, outlineOf (tovu::monoFont (40.0f, bold), text)), 0.97);
        }
    }
}

TEST (Fonts, NoteNamesKeepTheirOrderAndWidth)
{
    const auto font = tovu::uiFont (20.0f, 1);
    const juce::String name (juce::CharPointer_UTF8 ("F\xe2\x99\xaf minor"));

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, name, 0.0f, 0.0f);
    ASSERT_EQ (glyphs.getNumGlyphs(), name.length());
    for (int i = 1; i < glyphs.getNumGlyphs(); ++i)
        EXPECT_GT (glyphs.getGlyph (i).getLeft(), glyphs.getGlyph (i - 1).getLeft()) << i;

    EXPECT_NEAR (font.getStringWidthFloat (name), glyphs.getBoundingBox (0, -1, false).getRight(), 0.5f);
    EXPECT_GT (font.getStringWidthFloat (name), font.getStringWidthFloat ("F minor"));
}

TEST (Logo, DrawnInAColourHasNoBlackPixels)
{
    const juce::Colour teal (0xff6fd3c0);
    const auto image = drawLogoImage ({ 10.0f, 10.0f, 115.92296f, 26.0f }, teal);

    int drawn = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            if (pixel.getAlpha() < 0x20)
                continue;
            ++drawn;
            ASSERT_LE (std::abs (pixel.getRed() - teal.getRed()), 8) << x << "," << y;
            ASSERT_LE (std::abs (pixel.getGreen() - teal.getGreen()), 8) << x << "," << y;
            ASSERT_LE (std::abs (pixel.getBlue() - teal.getBlue()), 8) << x << "," << y;
        }
    EXPECT_GT (drawn, 500);
}

TEST (Logo, HeightFollowsTheAreaNotItsWidth)
{
    // The boxed wordmark is 181.44 high; the lettering (146.43) takes 0.83435893 of the area's height.
    const auto expectedHeight = 181.44 * 26.0 / 146.43 * 0.83435893;
    const auto expectedWidth = 782.48 * 26.0 / 146.43 * 0.83435893;

    for (const auto width : { 10.0f, 115.92296f, 180.0f })
    {
        const auto bounds = drawnBounds (drawLogoImage ({ 20.0f, 16.0f, width, 26.0f }, juce::Colours::white));
        EXPECT_NEAR (bounds.getHeight(), expectedHeight, 1.5) << width;
        EXPECT_NEAR (bounds.getWidth(), expectedWidth, 1.5) << width;
        EXPECT_NEAR (bounds.getX(), 20, 1) << "left-aligned";
        EXPECT_NEAR (bounds.getCentreY(), 16 + 13, 1.5) << "lettering centred, box standing out";
    }
}
