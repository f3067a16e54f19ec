// The pedal artwork as embedded: every file at its size, the knob strip's frames, opaque hit centres.
#include "VaelBinaryData.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace
{
// The cache recognises an image by its data, so tests that ask for the same file share one decoded
// picture instead of decoding it again. Data that cannot be decoded gives an invalid image.
juce::Image embedded (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

struct ArtFile
{
    const char* name;
    const char* data;
    int size;
    int width, height;
};

// The order is part of the meaning: the tests below take the lamps from entries 5 and 6 and the
// toggles from entry 7 on, three positions for each toggle. A new file belongs at the end.
const ArtFile artFiles[] = {
    { "base", VaelBinaryData::base_png, VaelBinaryData::base_pngSize, 920, 1548 },
    { "labels", VaelBinaryData::labels_png, VaelBinaryData::labels_pngSize, 920, 1548 },
    { "knob", VaelBinaryData::knob_png, VaelBinaryData::knob_pngSize, 303, 25272 },
    { "foot_up", VaelBinaryData::foot_up_png, VaelBinaryData::foot_up_pngSize, 278, 288 },
    { "foot_down", VaelBinaryData::foot_down_png, VaelBinaryData::foot_down_pngSize, 278, 288 },
    { "led0_on", VaelBinaryData::led0_on_png, VaelBinaryData::led0_on_pngSize, 115, 117 },
    { "led1_on", VaelBinaryData::led1_on_png, VaelBinaryData::led1_on_pngSize, 115, 117 },
    { "toggle0_0", VaelBinaryData::toggle0_0_png, VaelBinaryData::toggle0_0_pngSize, 269, 229 },
    { "toggle0_1", VaelBinaryData::toggle0_1_png, VaelBinaryData::toggle0_1_pngSize, 269, 229 },
    { "toggle0_2", VaelBinaryData::toggle0_2_png, VaelBinaryData::toggle0_2_pngSize, 269, 229 },
    { "toggle1_0", VaelBinaryData::toggle1_0_png, VaelBinaryData::toggle1_0_pngSize, 269, 229 },
    { "toggle1_1", VaelBinaryData::toggle1_1_png, VaelBinaryData::toggle1_1_pngSize, 269, 229 },
    { "toggle1_2", VaelBinaryData::toggle1_2_png, VaelBinaryData::toggle1_2_pngSize, 269, 229 },
    { "toggle2_0", VaelBinaryData::toggle2_0_png, VaelBinaryData::toggle2_0_pngSize, 268, 229 },
    { "toggle2_1", VaelBinaryData::toggle2_1_png, VaelBinaryData::toggle2_1_pngSize, 268, 229 },
    { "toggle2_2", VaelBinaryData::toggle2_2_png, VaelBinaryData::toggle2_2_pngSize, 268, 229 },
};

// The frames are stacked from top to bottom in one strip, 81 * 312 = 25272 pixels high. They mark
// 80 equal steps, with both ends of the travel included.
constexpr int kFrames = 81;
constexpr int kFrameHeight = 312;
// Where the knob turns, within one frame. It is not the middle of the frame, which would be 151.5,
// 156.
constexpr float kPivotX = 120.0f, kPivotY = 117.4f;

// Where the toggle images sit on the artwork, and the rows of their labels (artwork pixels).
constexpr float kToggleTop = 766.0f;
constexpr float kLabelRows[] = { 832.8f, 861.5f, 890.2f };

// The direction of the knob's dark pointer line in one frame, clockwise from twelve o'clock in degrees.
double pointerAngle (const juce::Image& strip, int frame)
{
    // Adds up unit vectors from the pivot to each dark, opaque pixel in a ring around it; the sum
    // points along the line. Dividing by r gives near and far pixels the same weight.
    double sx = 0.0, sy = 0.0;
    const juce::Image::BitmapData pixels (strip, juce::Image::BitmapData::readOnly);
    // This window holds the whole ring: 46 px around the pivot reaches from about 71 to 166.
    for (int y = 60; y < 180; ++y)
        for (int x = 60; x < 180; ++x)
        {
            const auto dx = (float) x + 0.5f - kPivotX, dy = (float) y + 0.5f - kPivotY;
            const auto r = std::hypot (dx, dy);
            const auto c = pixels.getPixelColour (x, frame * kFrameHeight + y);
            if (r > 14.0f && r < 46.0f && c.getAlpha() > 250 && c.getBrightness() < 0.2f)
            {
                sx += dx / r;
                sy += dy / r;
            }
        }
    // Image y grows downwards, so -sy is up. A line pointing straight up gives 0, right gives 90
    // and left gives -90.
    return std::atan2 (sx, -sy) * 180.0 / juce::MathConstants<double>::pi;
}
} // namespace

TEST (PedalViewArt, EveryFileHasItsSize)
{
    for (const auto& file : artFiles)
    {
        const auto image = embedded (file.data, file.size);
        ASSERT_TRUE (image.isValid()) << file.name;
        EXPECT_EQ (image.getWidth(), file.width) << file.name;
        EXPECT_EQ (image.getHeight(), file.height) << file.name;
    }
}

TEST (PedalViewArt, KnobFramesTurnOneWayOverTheTravelAndAreOpaqueAtTheirCentre)
{
    const auto strip = embedded (VaelBinaryData::knob_png, VaelBinaryData::knob_pngSize);
    // Stops the test if the strip is too short, since pointerAngle reads pixel rows up to the last
    // frame directly.
    ASSERT_EQ (strip.getHeight(), kFrames * kFrameHeight);

    double previous = -1.0e9;
    for (int f = 0; f < kFrames; ++f)
    {
        const auto angle = pointerAngle (strip, f);
        // Frames are 270 / 80 = 3.375 degrees apart, less than the 4 degrees allowed below.
        // Without this check two swapped or repeated frames could still pass.
        EXPECT_GT (angle, previous + 1.0) << "frame " << f;
        // Frame 0 points to -135, frame 40 straight up and frame 80 to 135.
        EXPECT_NEAR (angle, -135.0 + 270.0 * f / 80.0, 4.0) << "frame " << f;
        previous = angle;
        EXPECT_EQ (strip.getPixelAt ((int) kPivotX, f * kFrameHeight + (int) kPivotY).getAlpha(), 255) << "frame " << f;
    }
}

TEST (PedalViewArt, FootswitchesAreOpaqueAtTheirCapsAndDifferWhenDown)
{
    const auto up = embedded (VaelBinaryData::foot_up_png, VaelBinaryData::foot_up_pngSize);
    const auto down = embedded (VaelBinaryData::foot_down_png, VaelBinaryData::foot_down_pngSize);
    int differing = 0;
    for (int y = 60; y < 160; ++y)
        for (int x = 60; x < 160; ++x)
            differing += up.getPixelAt (x, y) != down.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (up.getPixelAt (111, 109).getAlpha(), 255);
    EXPECT_EQ (down.getPixelAt (111, 109).getAlpha(), 255);
    // The square compared holds 10000 pixels, so more than a tenth of them must change between up
    // and down.
    EXPECT_GT (differing, 1000);
}

TEST (PedalViewArt, TheBaseIsOpaqueAndTheLampsGlowFromTheirMiddle)
{
    const auto base = embedded (VaelBinaryData::base_png, VaelBinaryData::base_pngSize);
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (460, 774), juce::Point<int> (919, 1547) })
        EXPECT_EQ (base.getPixelAt (p.x, p.y).getAlpha(), 255);

    for (const auto& file : { artFiles[5], artFiles[6] })
    {
        const auto lamp = embedded (file.data, file.size);
        // The middle of a 115 by 117 image. It is solid and bright while the corner is clear, so
        // the lamp can lie over the base without a square edge.
        EXPECT_EQ (lamp.getPixelAt (57, 58).getAlpha(), 255) << file.name;
        EXPECT_EQ (lamp.getPixelAt (0, 0).getAlpha(), 0) << file.name;
        EXPECT_GT (lamp.getPixelAt (57, 58).getBrightness(), 0.8f) << file.name;
    }
}

TEST (PedalViewArt, EachToggleLeverPointsAtTheLabelOfItsPosition)
{
    // The lever's far end lies right of its washer and left of the labels (the images hold no lettering).
    constexpr int kFromX = 100, kToX = 140;
    for (int t = 0; t < 3; ++t)
        for (int p = 0; p < 3; ++p)
        {
            // Toggle 1 at position 2 is entry 7 + 3 + 2 = 12, toggle1_2.
            const auto& file = artFiles[7 + t * 3 + p];
            const auto image = embedded (file.data, file.size);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            double sumY = 0.0;
            int count = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = kFromX; x < kToX; ++x)
                    if (pixels.getPixelColour (x, y).getAlpha() > 250)
                    {
                        sumY += y + 0.5;
                        ++count;
                    }
            // Also keeps the division below from dividing by zero when no opaque pixel is found.
            ASSERT_GT (count, 100) << file.name;
            // The mean row of the lever's end, moved from the image into artwork pixels. Labels
            // are 28.7 px apart, so a tolerance of 6 cannot accept a neighbour's row.
            EXPECT_NEAR (kToggleTop + sumY / count, kLabelRows[p], 6.0) << file.name;
        }
}
