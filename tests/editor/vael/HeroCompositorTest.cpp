// The compositor's shortcuts against its plain paths: light regions, and the bottom layer blended
// straight from the sky. Each must give the very same frame.
#include <juce_graphics/juce_graphics.h>

#include "editor/vael/HeroCompositor.h"

#include <gtest/gtest.h>

namespace
{
int64_t pixelsApart (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return -1;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int64_t apart = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        apart += std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) a.getWidth() * (size_t) da.pixelStride) != 0
                     ? 1
                     : 0;
    return apart;
}

juce::Image opaqueBase (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d1012), 0.0f, 0.0f, juce::Colour (0xff203040), (float) w,
                                             (float) h, false));
    g.fillAll();
    return image;
}

// Soft lights at the given pixel centres, dark everywhere else.
juce::Image lights (int w, int h, std::initializer_list<juce::Point<int>> centres, float radius, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    for (auto c : centres)
    {
        g.setGradientFill (juce::ColourGradient (colour, (float) c.x, (float) c.y, colour.withAlpha (0.0f), (float) c.x + radius,
                                                 (float) c.y, true));
        g.fillEllipse ((float) c.x - radius, (float) c.y - radius, 2.0f * radius, 2.0f * radius);
    }
    return image;
}

// The tiles of a tileWidth x tileHeight grid that hold any light, as runs of tiles row by row.
std::vector<juce::Rectangle<int>> litTiles (const juce::Image& image, int tileWidth, int tileHeight)
{
    std::vector<juce::Rectangle<int>> regions;
    for (int top = 0; top < image.getHeight(); top += tileHeight)
    {
        const int across = (image.getWidth() + tileWidth - 1) / tileWidth;
        std::vector<bool> lit ((size_t) across, false);
        for (int y = top; y < juce::jmin (image.getHeight(), top + tileHeight); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getARGB() != 0)
                    lit[(size_t) (x / tileWidth)] = true;
        for (int t = 0; t < across; ++t)
        {
            if (! lit[(size_t) t])
                continue;
            const int first = t;
            while (t + 1 < across && lit[(size_t) t + 1])
                ++t;
            regions.push_back (juce::Rectangle<int>::leftTopRightBottom (first * tileWidth, top, (t + 1) * tileWidth, top + tileHeight)
                                   .getIntersection (image.getBounds()));
        }
    }
    return regions;
}
} // namespace

TEST (HeroCompositorShortcuts, FrameImageBlendedOverItsLightRegionsOnlyIsTheSame)
{
    constexpr int tileWidth = 16, tileHeight = 8;
    const auto base = opaqueBase (240, 160);
    const auto image = lights (200, 120, { { 20, 20 }, { 150, 30 }, { 90, 100 }, { 196, 117 } }, 14.0f, juce::Colour (0xc0ffa060));
    const auto regions = litTiles (image, tileWidth, tileHeight);
    ASSERT_GT (regions.size(), 3u);

    struct Case
    {
        const char* name;
        juce::Point<int> position;
        juce::Rectangle<int> used;
        juce::Rectangle<float> clip;
    };
    const Case cases[] {
        { "whole image inside the frame", { 10, 12 }, { 0, 0, 200, 120 }, { 0.0f, 0.0f, 240.0f, 160.0f } },
        { "part of the image used", { 10, 12 }, { 30, 10, 150, 100 }, { 0.0f, 0.0f, 240.0f, 160.0f } },
        { "clipped on every side", { 10, 12 }, { 0, 0, 200, 120 }, { 25.0f, 30.0f, 170.0f, 90.0f } },
        { "hanging off the frame", { 60, 70 }, { 0, 0, 200, 120 }, { 0.0f, 0.0f, 240.0f, 160.0f } },
    };
    for (const auto& c : cases)
    {
        juce::Image plain, shortcut;
        for (int pass = 0; pass < 2; ++pass)
        {
            VaelUI::HeroCompositor compositor;
            compositor.prepare (240, 160, 1.0f, {});
            compositor.begin (base, c.clip);
            if (pass == 0)
                compositor.addFrameImage (image, c.position, c.used);
            else
                compositor.addFrameImage (image, c.position, c.used, regions, tileHeight);
            compositor.compose();
            (pass == 0 ? plain : shortcut) = compositor.getFrame().createCopy();
        }
        EXPECT_EQ (pixelsApart (plain, shortcut), 0) << c.name;
    }
}

TEST (HeroCompositorShortcuts, LayerLitNearlyEverywhereBlendedFromTheSkyIsTheSame)
{
    // The bottom layer over the kept sky, blended from the sky's rows instead of over a copy of them: the
    // columns it leaves alone (outside its span, in the gaps between its light regions, on dark rows)
    // must come from the sky all the same.
    constexpr int tileWidth = 8, tileHeight = 4;
    const auto glow = lights (64, 40, { { 8, 6 }, { 40, 20 }, { 60, 37 } }, 7.0f, juce::Colour (0xb0a0c0ff));
    const auto regions = litTiles (glow, tileWidth, tileHeight);
    const auto over = lights (30, 20, { { 15, 10 } }, 9.0f, juce::Colour (0x80ff8040));
    juce::Image stars (juce::Image::ARGB, 200, 130, true);
    std::vector<uint64_t> chunks (130, 0);
    juce::Random random (11);
    for (int i = 0; i < 40; ++i)
    {
        const int x = random.nextInt (200), y = random.nextInt (130);
        stars.setPixelAt (x, y, juce::Colour (0xa0d0e0ff));
        chunks[(size_t) y] |= uint64_t (1) << (x / 4);
    }

    struct Case
    {
        const char* name;
        float scale;
        juce::Rectangle<float> area;
        bool withRegions;
    };
    const Case cases[] {
        { "zoom 0.9, over the whole view", 0.9f, { 0.0f, 0.0f, 200.0f, 130.0f }, true },
        { "zoom 1.6, over the whole view", 1.6f, { 0.0f, 0.0f, 200.0f, 130.0f }, true },
        { "zoom 0.9, a part of the view", 0.9f, { 23.0f, 17.0f, 120.0f, 75.0f }, true },
        { "zoom 1.6, a part of the view, no regions", 1.6f, { 23.0f, 17.0f, 120.0f, 75.0f }, false },
    };
    const auto base = opaqueBase (330, 215);
    for (const auto& c : cases)
    {
        juce::Image inPlace, fromSky;
        for (bool mostlyLit : { false, true })
        {
            VaelUI::HeroCompositor compositor;
            compositor.prepare (330, 215, c.scale, { 0.3f, 0.6f });
            for (int paint = 0; paint < 3; ++paint) // a compositor used again gives the same
            {
                compositor.begin (base, { 2.0f, 3.0f, 196.0f, 124.0f });
                compositor.addSky (stars, { 0.0f, 0.0f, 200.0f, 130.0f }, chunks.data(), 4);
                compositor.addBilinear (glow, c.area, c.area, c.withRegions ? &regions : nullptr, tileHeight, mostlyLit);
                compositor.addBilinear (over, { 50.0f, 40.0f, 60.0f, 40.0f }, { 50.0f, 40.0f, 60.0f, 40.0f });
                compositor.compose();
                (mostlyLit ? fromSky : inPlace) = compositor.getFrame().createCopy();
                if (mostlyLit)
                    EXPECT_EQ (pixelsApart (inPlace, fromSky), 0) << c.name << ", paint " << paint;
            }
        }
    }
}

TEST (HeroCompositorShortcuts, UniformLayerStaysUniformUpToItsEdges)
{
    // Each sample reads its two neighbours, repeated past the image's edges: an opaque image of one colour
    // must cover every pixel of its area with exactly that colour, however narrow and wherever it sits.
    const juce::Colour colour (0xff3c9a5e);
    struct Case
    {
        int width, height;
        float scale;
        juce::Rectangle<float> area;
    };
    const Case cases[] {
        { 1, 1, 0.9f, { 10.3f, 12.7f, 40.0f, 30.0f } },   { 2, 3, 1.6f, { 5.0f, 7.5f, 61.2f, 44.0f } },
        { 7, 5, 0.9f, { 0.0f, 0.0f, 150.0f, 100.0f } },   { 33, 17, 1.6f, { 20.25f, 3.5f, 70.0f, 40.0f } },
        { 64, 40, 2.0f, { 1.0f, 1.0f, 30.0f, 20.0f } }, // shrunk
    };
    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, c.width, c.height, false);
        image.clear (image.getBounds(), colour);
        VaelUI::HeroCompositor compositor;
        compositor.prepare (260, 180, c.scale, { 0.4f, 0.2f });
        compositor.begin (opaqueBase (260, 180), { 0.0f, 0.0f, 160.0f, 110.0f });
        compositor.addBilinear (image, c.area, c.area, nullptr, 0, true);
        compositor.compose();
        const auto covered = compositor.toFrame (c.area).getIntersection (compositor.getClip());
        ASSERT_FALSE (covered.isEmpty());
        int wrong = 0;
        for (int y = covered.getY(); y < covered.getBottom(); ++y)
            for (int x = covered.getX(); x < covered.getRight(); ++x)
                wrong += compositor.getFrame().getPixelAt (x, y).getARGB() != colour.getARGB() ? 1 : 0;
        EXPECT_EQ (wrong, 0) << c.width << " x " << c.height << " at scale " << c.scale;
    }
}

TEST (HeroCompositorShortcuts, SparseLayerResampledOverItsLitColumnsOnlyIsTheSame)
{
    // A layer without light regions is resampled and blended only between the first and last lit pixels
    // of its rows: against the same layer given one region over all of it, which works the whole rows.
    // The second paint's layers are smaller and fainter, so light the buffers kept would show.
    const auto base = opaqueBase (280, 190);
    auto everything = [] (const juce::Image& image) {
        std::vector<juce::Rectangle<int>> regions;
        for (int top = 0; top < image.getHeight(); top += 4)
            regions.push_back (juce::Rectangle<int> (0, top, image.getWidth(), 4).getIntersection (image.getBounds()));
        return regions;
    };
    const std::array<juce::Image, 2> rings { lights (90, 60, { { 20, 15 }, { 70, 44 }, { 45, 30 } }, 16.0f, juce::Colour (0xd0ffc080)),
                                             lights (90, 60, { { 60, 12 } }, 5.0f, juce::Colour (0x60ffc080)) };
    const std::array<juce::Image, 2> streaks { lights (40, 70, { { 2, 2 }, { 20, 35 }, { 38, 68 } }, 9.0f, juce::Colour (0xff80a0ff)),
                                               lights (40, 70, { { 30, 10 } }, 3.0f, juce::Colour (0x9080a0ff)) };
    const juce::Rectangle<float> ringArea (10.0f, 8.0f, 150.0f, 100.0f), streakArea (90.0f, 20.0f, 60.0f, 105.0f);
    for (float scale : { 0.9f, 1.6f })
    {
        VaelUI::HeroCompositor plain, shortcut;
        plain.prepare (280, 190, scale, { 0.5f, 0.25f });
        shortcut.prepare (280, 190, scale, { 0.5f, 0.25f });
        for (size_t paint = 0; paint < 2; ++paint)
        {
            const auto ringRegions = everything (rings[paint]), streakRegions = everything (streaks[paint]);
            for (auto* compositor : { &plain, &shortcut })
            {
                const bool whole = compositor == &plain;
                compositor->begin (base, { 0.0f, 0.0f, 175.0f, 118.0f });
                compositor->addBilinear (rings[paint], ringArea, ringArea, whole ? &ringRegions : nullptr, 4);
                compositor->addBilinear (streaks[paint], streakArea, streakArea, whole ? &streakRegions : nullptr, 4);
                compositor->compose();
            }
            EXPECT_EQ (pixelsApart (plain.getFrame(), shortcut.getFrame()), 0) << "scale " << scale << ", paint " << paint;
        }
    }
}

TEST (HeroCompositorShortcuts, BaseReadAsRunsOfOneColourIsTheSame)
{
    // A smooth base is read as runs of one colour, a busy one pixel by pixel: with no layer over it, the
    // frame must be the base either way.
    auto noise = [] (int w, int h) {
        juce::Image image (juce::Image::ARGB, w, h, false);
        juce::Random random (3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
        return image;
    };
    auto dim = [] (int w, int h) {
        // As the view's own base: a radial gradient over a few levels of dark.
        juce::Image image (juce::Image::ARGB, w, h, false);
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0d1012), (float) w * 0.5f, (float) h * 0.4f,
                                                 juce::Colour (0xff07080a), (float) w, (float) h * 0.5f, true));
        g.fillAll();
        return image;
    };
    auto stripes = [] (int w, int h) {
        // Runs of every length from one pixel to 40, some ending at a row's last pixel, pairs of them a
        // single step of blue apart.
        juce::Image image (juce::Image::ARGB, w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0, run = 1 + y % 40, colour = 0; x < w; ++colour, run = run % 40 + 1)
                for (int i = 0; i < run && x < w; ++i, ++x)
                    image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff102030 + 0x010300 * ((colour / 2 + y) % 7) + (colour % 2))));
        return image;
    };
    struct Case
    {
        const char* name;
        juce::Image base;
        bool asRuns;
    };
    const Case cases[] { { "dim gradient", dim (901, 31), true },
                         { "stripes", stripes (203, 77), true },
                         { "stripes too narrow to pay", stripes (7, 60), false },
                         { "noise", noise (203, 77), false } };
    for (const auto& c : cases)
    {
        VaelUI::HeroCompositor compositor;
        compositor.prepare (c.base.getWidth(), c.base.getHeight(), 1.0f, {});
        for (int paint = 0; paint < 2; ++paint)
        {
            compositor.begin (c.base, { 0.0f, 0.0f, 10.0f, 10.0f });
            EXPECT_EQ (compositor.readsBaseAsRuns(), c.asRuns) << c.name;
            compositor.compose();
            int wrong = 0;
            for (int y = 0; y < c.base.getHeight(); ++y)
                for (int x = 0; x < c.base.getWidth(); ++x)
                    wrong += compositor.getFrame().getPixelAt (x, y) != c.base.getPixelAt (x, y) ? 1 : 0;
            EXPECT_EQ (wrong, 0) << c.name << ", paint " << paint;
        }
    }
}
