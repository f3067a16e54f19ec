// The note colours and what the knob and pill faces draw in their edge cases.
#include "editor/controls/Drawing.h"
#include "family/Fonts.h"

#include "Artifacts.h"

#include <gtest/gtest.h>

namespace
{
using VaelUI::Colours::background;

// Inputs outside 0 to 11 wrap in both directions, so 13 and 121 (ten octaves above 1) share the
// colour of 1. The negative rows matter because the C++ remainder of -1 by 12 is -1, not 11, and a
// bare % would miss the table's last colour.
TEST (PitchClassColour, NaturalsAccidentalsAndWrapping)
{
    const struct
    {
        int pitchClass;
        juce::uint32 argb;
    } cases[] = { { 0, 0xffff6a2c },  { 1, 0xffff9e35 },  { 3, 0xff9bd964 }, { 6, 0xff3ea2ff },
                  { 8, 0xff7a6cff },  { 10, 0xffcc5bd9 }, { 11, 0xffff5ab4 }, { -1, 0xffff5ab4 },
                  { 13, 0xffff9e35 }, { -12, 0xffff6a2c }, { 121, 0xffff9e35 } };
    for (const auto& c : cases)
        EXPECT_EQ (VaelUI::pitchClassColour (c.pitchClass).getARGB(), c.argb) << c.pitchClass;
}

// Renders one knob in the middle of a 100 by 100 image. The background is filled first because the
// counters below read red, green and blue and ignore alpha, so they need an opaque, known ground.
juce::Image knobImage (float value, float origin, bool highlighted, bool enabled)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    g.fillAll (background);
    VaelUI::drawKnob (g, { 50.0f, 50.0f }, 36.0f, 26.0f, value, origin, highlighted, enabled);
    return image;
}

// A pixel counts when red, green and blue each lie within the tolerance, while alpha is not
// compared. The 8-bit channels are promoted to int before the subtraction, so a difference can go
// negative and std::abs sees its true size.
int pixelsNear (const juce::Image& image, juce::Colour colour, int tolerance = 6)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

// Pixels that are neither the background nor grey: the accent's arc and its glow.
int tintedPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // Grey has equal channels and gives a difference of 0. The margin of 12 leaves room
            // for the background's own slight tint and for antialiased edges. Warm pixels, with
            // more red than green, give a negative number and are not counted.
            if (p.getGreen() - p.getRed() > 12)
                ++count;
        }
    return count;
}

// The first case is highlighted, so a glow drawn without an arc would show up there. The last case
// is the control: an arc from 0.5 to 0.75 must tint more than 50 pixels, which proves that the
// zeros above do not come from a counter that sees nothing.
TEST (DrawKnob, ValueAtTheOriginDrawsNoArcAndNoGlow)
{
    EXPECT_EQ (tintedPixels (knobImage (0.0f, 0.0f, true, true)), 0);
    EXPECT_EQ (tintedPixels (knobImage (0.5f, 0.5f, false, true)), 0);
    EXPECT_GT (tintedPixels (knobImage (0.75f, 0.5f, false, true)), 50);
}

// The value runs the full range from the origin, giving the longest arc, so leftover accent colour
// would have the most room to appear.
TEST (DrawKnob, DisabledArcAndPointerAreGreyWithoutGlow)
{
    const auto disabled = knobImage (1.0f, 0.0f, false, false);
    EXPECT_EQ (tintedPixels (disabled), 0);
    // A tolerance of 2, tighter than the default 6, keeps other greys of the face from being taken
    // for the disabled colour.
    EXPECT_GT (pixelsNear (disabled, VaelUI::Colours::disabled, 2), 100);

    // The glow spreads the lit arc well beyond its stroke.
    EXPECT_GT (tintedPixels (knobImage (1.0f, 0.0f, true, true)), tintedPixels (knobImage (1.0f, 0.0f, false, true)));
}

// Draws the same pill with and without its label and asks for identical pixels, so the label must
// leave no mark at all at 14 pixels wide. Comparing two drawings avoids having to know what the
// rest of the face looks like.
TEST (DrawPill, NarrowPillWithLampDrawsNoLabel)
{
    juce::Image withText (juce::Image::ARGB, 14, 20, true);
    juce::Image withoutText (juce::Image::ARGB, 14, 20, true);
    {
        // The inner scope destroys the Graphics before the image is read back.
        juce::Graphics g (withText);
        VaelUI::drawPill (g, { 0.0f, 0.0f, 14.0f, 20.0f }, "ON", true, false, true, true);
    }
    {
        juce::Graphics g (withoutText);
        VaelUI::drawPill (g, { 0.0f, 0.0f, 14.0f, 20.0f }, {}, true, false, true, true);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 14; ++x)
            ASSERT_EQ (withText.getPixelAt (x, y), withoutText.getPixelAt (x, y)) << x << ", " << y;
}

// The image starts fully transparent and gets no background, so an alpha of 0 means that nothing
// was drawn there. Text of size 12 centred in 24 rows stays clear of the outermost rows, 0 and 23,
// which a glow could reach.
TEST (DrawGlowText, NoGlowDrawsOnlyTheGlyphs)
{
    const juce::Rectangle<float> area { 0.0f, 0.0f, 60.0f, 24.0f };
    juce::Image plain (juce::Image::ARGB, 60, 24, true);
    {
        juce::Graphics g (plain);
        VaelUI::drawGlowText (g, "A VERY LONG LINE OF TEXT", VaelUI::labelFont (12.0f), area,
                              juce::Justification::centred, VaelUI::Colours::accent, 0.0f);
    }
    // Every touched pixel lies on a glyph's row band: no glow above or below it.
    for (int x = 0; x < 60; ++x)
    {
        EXPECT_EQ (plain.getPixelAt (x, 0).getAlpha(), 0);
        EXPECT_EQ (plain.getPixelAt (x, 23).getAlpha(), 0);
    }
}

// Leaves the image transparent and passes a glow of 0, so alpha above 0 marks glyph pixels alone.
// The square is far taller than one line, which gives wrapped text the room to betray itself.
juce::Image glowTextImage (const juce::String& text, juce::Justification justification)
{
    juce::Image image (juce::Image::ARGB, 60, 60, true);
    juce::Graphics g (image);
    VaelUI::drawGlowText (g, text, VaelUI::labelFont (12.0f), { 0.0f, 0.0f, 60.0f, 60.0f }, justification,
                          VaelUI::Colours::accent, 0.0f);
    return image;
}

TEST (DrawGlowText, TooLongTextStaysOnOneLineAtFullWidth)
{
    // Room for several lines, but the text keeps to one.
    const auto centred = glowTextImage ("A VERY LONG LINE OF TEXT", juce::Justification::centred);
    // The bounds start crossed over. A blank image leaves them at 60 and -1 and fails the
    // ASSERT_GE below; without that check the height of -61 would pass the limit of 14.
    int top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (centred.getPixelAt (x, y).getAlpha() > 0)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    ASSERT_GE (bottom, top);
    // One line of the size 12 font fits into this height, and a second line would exceed it.
    EXPECT_LE (bottom - top, 14);

    // Not squashed to fit: the first letter of a long line is as wide as the same letter alone.
    const auto letter = glowTextImage ("W", juce::Justification::centredLeft);
    // Both texts are left-aligned, so their first letters start at the same x and can be compared
    // column by column.
    const auto line = glowTextImage ("WWWWWWWWWWWW", juce::Justification::centredLeft);
    const auto letterWidth = juce::roundToInt (VaelUI::labelFont (12.0f).getStringWidthFloat ("W"));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < letterWidth - 1; ++x)
            ASSERT_EQ (line.getPixelAt (x, y), letter.getPixelAt (x, y)) << x << ", " << y;
}

// A sheet of every helper for a person to look at.
TEST (DrawingSheet, SavedAtScaleOneAndTwo)
{
    for (const auto scale : { 1, 2 })
    {
        juce::Image image (juce::Image::ARGB, 520 * scale, 260 * scale, true);
        juce::Graphics g (image);
        // With the transform set before the first call, the coordinates below stay those of a 520
        // by 260 sheet, and shapes and glyphs are rasterised at the larger size instead of being
        // enlarged afterwards.
        g.addTransform (juce::AffineTransform::scale ((float) scale));
        g.fillAll (background);
        VaelUI::drawPanel (g, { 10.0f, 10.0f, 500.0f, 240.0f }, 10.0f);
        VaelUI::drawCapsLabel (g, "Bloom", { 20.0f, 18.0f, 120.0f, 16.0f }, juce::Justification::centredLeft);
        // The four knobs show a plain arc from 0, a highlighted arc running back from 0.5 to 0.25,
        // the disabled face, and a smaller size.
        VaelUI::drawKnob (g, { 70.0f, 90.0f }, 36.0f, 26.0f, 0.7f, 0.0f, false, true);
        VaelUI::drawKnob (g, { 170.0f, 90.0f }, 36.0f, 26.0f, 0.25f, 0.5f, true, true);
        VaelUI::drawKnob (g, { 270.0f, 90.0f }, 36.0f, 26.0f, 0.9f, 0.0f, false, false);
        VaelUI::drawKnob (g, { 350.0f, 90.0f }, 16.0f, 11.0f, 0.4f, 0.0f, false, true);
        VaelUI::drawPill (g, { 20.0f, 150.0f, 90.0f, 24.0f }, "FREEZE", true, false, true, true);
        VaelUI::drawPill (g, { 120.0f, 150.0f, 90.0f, 24.0f }, "LOCK", false, true, true, true);
        VaelUI::drawPill (g, { 220.0f, 150.0f, 90.0f, 24.0f }, "UNDO", false, false, false, true);
        VaelUI::drawPill (g, { 320.0f, 150.0f, 90.0f, 24.0f }, "RANDOM", false, false, false, false);
        VaelUI::drawGlowText (g, "NOW BLOOMING", tovu::uiFont (18.0f, 2),
                              { 20.0f, 195.0f, 300.0f, 30.0f }, juce::Justification::centredLeft,
                              VaelUI::Colours::text, 0.6f);
        g.setColour (VaelUI::Colours::warning);
        VaelUI::drawText (g, "BYPASSED", 10.0f, 0.5f, { 330.0f, 195.0f, 120.0f, 30.0f }, juce::Justification::centred);
        for (int pc = 0; pc < 12; ++pc)
        {
            g.setColour (VaelUI::pitchClassColour (pc));
            // Lays the twelve colours out in three rows of four. Pitch class 5 lands in column 1
            // of row 1, at x 440 and y 60.
            g.fillEllipse (420.0f + (float) (pc % 4) * 20.0f, 40.0f + (float) (pc / 4) * 20.0f, 14.0f, 14.0f);
        }
        // Only the saving is checked here; the drawing itself is left to the eye.
        EXPECT_TRUE (testing_support::saveArtifact (image, "drawing-helpers@" + juce::String (scale) + "x.png")
                         .existsAsFile());
    }
}
} // namespace
