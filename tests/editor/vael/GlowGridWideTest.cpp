// Glow grids resolved through the 256-bit loops and the 128-bit ones: the same pixels and the same light.
#include "HeroTest.h"
#include "SamePixels.h"
#include "editor/vael/WideVectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if VAEL_WIDE_VECTORS
 #include <immintrin.h>
#endif

using namespace hero_testing;
using testing_support::WideLoops;
using VaelUI::GlowColour;
using VaelUI::GlowGrid;

namespace
{
int firstRowApart (const GlowGrid& a, const GlowGrid& b)
{
    return testing_support::firstRowApart (a.getImage(), b.getImage());
}

bool sameLight (const GlowGrid& a, const GlowGrid& b)
{
    const auto cells = (size_t) (a.getWidth() * a.getHeight());
    for (int channel = 0; channel < 3; ++channel)
        if (std::memcmp (a.lightPlane (channel), b.lightPlane (channel), cells * sizeof (float)) != 0)
            return false;
    return true;
}

constexpr float kTrailKept = 0.8f;

// The light that a trail's fade leaves exactly at the level below which it is cleared.
float lightFadingToTheDarkLevel()
{
    const auto darkLevel = 1.0e-6f;
    auto c = darkLevel / kTrailKept;
    for (int step = 0; step < 64 && c * kTrailKept != darkLevel; ++step)
        c = std::nextafter (c, c * kTrailKept < darkLevel ? 1.0f : 0.0f);
    return c;
}

// Light values for a run's cells: dark cells among lit ones, light too faint to outlast a fade or
// fading right to the edge of it, and light far past white.
struct LightValues
{
    uint32_t seed = 2310;
    float next() noexcept
    {
        seed = seed * 1664525u + 1013904223u;
        const auto k = seed >> 8;
        if (k % 7 == 0)
            return 0.0f;
        if (k % 11 == 0)
            return 3.0e-7f;
        if (k % 13 == 0)
            return lightFadingToTheDarkLevel();
        return (float) (k % 10007) / 10007.0f * (k % 5 == 0 ? 40.0f : 2.0f);
    }
};

// Shape layers and an angle table for a base light over a grid's cells; with band columns, the band is
// lit in one window a row (none, all of it, or a part starting anywhere) and 0 outside.
struct BaseShapes
{
    std::vector<float> weight, second, band, table = std::vector<float> (GlowGrid::kAngleSteps);
    std::vector<uint16_t> angle;
    std::vector<int> columns;

    BaseShapes (int width, int height, bool bandColumns)
        : weight ((size_t) (width * height)), second (weight.size()), band (weight.size()), angle (weight.size()),
          columns ((size_t) (2 * height))
    {
        LightValues values { 77u };
        for (size_t i = 0; i < weight.size(); ++i)
        {
            weight[i] = 0.5f * values.next();
            second[i] = values.next();
            band[i] = values.next();
            angle[i] = (uint16_t) ((i * 37 + 11) % GlowGrid::kAngleSteps);
        }
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = 0.01f * (float) (i % 50);
        for (int row = 0; row < height && bandColumns; ++row)
        {
            const auto from = row % 4 < 2 ? 0 : (row * 13 + 3) % width;
            const auto to = row % 4 == 0 ? 0 : row % 4 == 1 ? width : from + (row * 29) % (width - from + 1);
            for (int column = 0; column < width; ++column)
                if (column < from || column >= to)
                    band[(size_t) (row * width + column)] = 0.0f;
            columns[(size_t) (2 * row)] = from;
            columns[(size_t) (2 * row + 1)] = std::max (from, to);
        }
        if (! bandColumns)
            columns.clear();
    }

    GlowGrid::BaseLight light (bool withSecond, bool withBand) const
    {
        GlowGrid::BaseLight light;
        light.weight = weight.data();
        light.gain = 0.7f;
        light.colour = { 0.9f, 0.4f, 0.1f };
        if (withSecond)
        {
            light.secondWeight = second.data();
            light.secondGain = 0.3f;
        }
        if (withBand)
        {
            light.band = band.data();
            light.angle = angle.data();
            light.bandTable = table.data();
            light.bandColour = { 0.2f, 0.5f, 1.0f };
            light.bandColumns = columns.empty() ? nullptr : columns.data();
        }
        return light;
    }
};

// Fills a run of cells on a grid's planes and counts it as drawn.
void lightRun (GlowGrid& grid, LightValues& values, int row, int first, int count)
{
    for (int column = first; column < first + count; ++column)
        for (int channel = 0; channel < 3; ++channel)
            grid.lightPlane (channel)[(size_t) (row * grid.getWidth() + column)] = values.next();
    grid.markDrawn ({ first, row, count, 1 });
}

// Two grids alike, the first resolved through the narrow loops only, the second through the wide ones.
struct GridPair
{
    GlowGrid narrow, wide;

    template <typename Draw>
    void frame (Draw&& draw)
    {
        for (auto* grid : { &narrow, &wide })
        {
            WideLoops loops (grid == &wide);
            draw (*grid);
            grid->resolve();
        }
    }
};
} // namespace

#if VAEL_WIDE_VECTORS
namespace
{
VAEL_WIDE void wideReciprocals (const float* in, float* out, int count)
{
    for (int i = 0; i + 8 <= count; i += 8)
        _mm256_storeu_ps (out + i, _mm256_rcp_ps (_mm256_loadu_ps (in + i)));
}
} // namespace

TEST (GlowGridWide, TheWideFastReciprocalIsTheNarrowOne)
{
    // The tone map divides by c + 1 through the fast reciprocal: every mantissa from 1 to 2 and on up to
    // 2^20 must come out of both widths alike.
    if (! VaelUI::useWideVectors())
        GTEST_SKIP() << "this processor runs no 256-bit loops";
    std::vector<float> in (1 << 16), wide (in.size()), narrow (in.size());
    for (int exponent = 0; exponent <= 20; exponent += 5)
        for (uint32_t block = 0; block < (1u << 23); block += (uint32_t) in.size())
        {
            for (size_t i = 0; i < in.size(); ++i)
            {
                const auto bits = ((uint32_t) (127 + exponent) << 23) | (block + (uint32_t) i);
                std::memcpy (&in[i], &bits, sizeof (float));
            }
            wideReciprocals (in.data(), wide.data(), (int) in.size());
            for (size_t i = 0; i < in.size(); i += 4)
                _mm_storeu_ps (narrow.data() + i, _mm_rcp_ps (_mm_loadu_ps (in.data() + i)));
            ASSERT_EQ (std::memcmp (wide.data(), narrow.data(), in.size() * sizeof (float)), 0)
                << "exponent " << exponent << " block " << block;
        }
}
#endif

TEST (GlowGridWide, RunsOfEveryLengthAndAlignmentResolveAlike)
{
    // Runs of 1 to 17 cells from every offset within a group of eight, runs that end at the grid's right
    // edge (where the last cells go one by one), on a grid cleared every frame; then a dark frame that
    // clears them.
    GridPair grids;
    for (auto* grid : { &grids.narrow, &grids.wide })
        grid->configure ({ -100.0f, -150.0f, 203.0f, 300.0f }, 1.0f, GlowGrid::noMask);
    const auto width = grids.narrow.getWidth();
    for (int frame = 0; frame < 3; ++frame)
    {
        grids.frame ([&] (GlowGrid& grid) {
            if (frame == 2)
                return;
            LightValues values { 2310u + (uint32_t) frame };
            int row = 0;
            for (int count = 1; count <= 17; ++count)
            {
                for (int offset = 0; offset < 8; ++offset)
                    lightRun (grid, values, row++, 3 + offset + 5 * frame, count);
                lightRun (grid, values, row++, width - count, count);
            }
            // Two runs closer than a group apart join into one.
            lightRun (grid, values, row, 10, 5);
            lightRun (grid, values, row, 17, 9);
        });
        EXPECT_EQ (firstRowApart (grids.narrow, grids.wide), -1) << "frame " << frame;
        EXPECT_TRUE (sameLight (grids.narrow, grids.wide)) << "frame " << frame;
        EXPECT_EQ (grids.narrow.dirtyImage().cells, grids.wide.dirtyImage().cells) << "frame " << frame;
    }
}

TEST (GlowGridWide, FadingAndBaseLightsResolveAlikeOnGridsOfEveryWidth)
{
    // Whole rows of grids 1 to 19 cells wide and one wide grid: a trail that fades over frames (the light
    // it leaves must match too), and base lights with one weight, with a second one, with the angle band,
    // the band lit only between its columns.
    struct Case
    {
        float persistence;
        bool second, band, bandColumns;
    };
    const Case cases[] = { { kTrailKept, false, false, false }, { 0.0f, false, false, false }, { 0.0f, true, false, false },
                           { 0.0f, false, true, false },        { 0.0f, true, true, false },   { 0.0f, false, true, true },
                           { 0.0f, true, true, true } };
    std::vector<int> widths;
    for (int w = 1; w <= 19; ++w)
        widths.push_back (w);
    widths.push_back (634);
    for (const auto& c : cases)
        for (const auto w : widths)
        {
            GridPair grids;
            for (auto* grid : { &grids.narrow, &grids.wide })
            {
                grid->configure ({ -0.5f * (float) w, -6.0f, (float) w, 12.0f }, 1.0f, GlowGrid::noMask);
                grid->setPersistence (c.persistence);
            }
            const BaseShapes shapes (w, grids.narrow.getHeight(), c.bandColumns);
            const auto light = shapes.light (c.second, c.band);
            const auto withBase = c.persistence <= 0.0f;

            for (int frame = 0; frame < 6; ++frame)
            {
                grids.frame ([&] (GlowGrid& grid) {
                    if (withBase && frame < 4)
                        grid.setBaseLight (light);
                    if (frame >= 2)
                        return; // the trail fades on, the base light goes dark
                    LightValues values { 5u + (uint32_t) frame };
                    for (int row = 0; row < grid.getHeight(); row += 2)
                        lightRun (grid, values, row, 0, w);
                });
                ASSERT_EQ (firstRowApart (grids.narrow, grids.wide), -1)
                    << "width " << w << " persistence " << c.persistence << " second " << c.second << " band " << c.band
                    << " columns " << c.bandColumns << " frame " << frame;
                ASSERT_TRUE (sameLight (grids.narrow, grids.wide)) << "width " << w << " frame " << frame;
            }
        }
}

TEST (GlowGridWide, TilesAndTheCoarseStretchResolveAlike)
{
    // Splats drawn by tiles (a run reaching into the next tile), by whole rows with a base light, and into
    // planes; large faint ones through the coarse copy, whose stretch runs take every length and
    // alignment, with and without the disc's mask.
    struct Case
    {
        juce::Rectangle<float> area;
        float scale;
        int mask;
        bool tiled, wholeRows;
    };
    const juce::Rectangle<float> view { -634.0f, -262.0f, 1268.0f, 540.0f }, disc { -226.0f, -226.0f, 452.0f, 502.0f };
    const Case cases[] = {
        { view, 0.5f, GlowGrid::noMask, true, true },   { view, 0.9f, GlowGrid::noMask, true, false },
        { disc, 1.6f, GlowGrid::insideDisc, true, false }, { disc, 0.5f, GlowGrid::insideDisc, false, false },
        { view, 1.0f, GlowGrid::noMask, false, false },
    };
    for (const auto& c : cases)
    {
        GridPair grids;
        for (auto* grid : { &grids.narrow, &grids.wide })
        {
            grid->configure (c.area, c.scale, c.mask);
            grid->allowCoarseSplats (true);
            grid->drawByTiles (c.tiled, c.wholeRows);
        }
        const BaseShapes shapes (grids.narrow.getWidth(), grids.narrow.getHeight(), true);
        const auto light = shapes.light (false, true);

        for (int frame = 0; frame < 3; ++frame)
        {
            grids.frame ([&] (GlowGrid& grid) {
                if (frame == 2)
                    return;
                if (c.wholeRows)
                    grid.setBaseLight (light);
                const auto x0 = c.area.getX(), y0 = c.area.getY();
                // Small splats stepping across tile edges, so that runs of every length end there.
                for (int i = 0; i < 200; ++i)
                {
                    const auto column = (float) (GlowGrid::kTileWidth * (1 + i % 5) - 9 + i % 17);
                    const auto row = (float) (4 + 7 * i);
                    const auto at = juce::Point<float> (column / c.scale + x0, std::fmod (row, 500.0f) / c.scale + y0);
                    grid.splat (at.x, at.y, (0.6f + 0.35f * (float) (i % 9)) / c.scale, GlowColour { 255.0f, 180.0f, 90.0f },
                                0.3f + 0.003f * (float) i);
                }
                // Large faint splats at every fraction of a coarse cell, growing by a cell at a time.
                for (int i = 0; i < 40; ++i)
                {
                    const auto radius = (12.0f + (float) i + 0.37f * (float) frame) / c.scale;
                    const auto x = x0 + c.area.getWidth() * (0.05f + 0.022f * (float) i) + 0.25f * (float) (i % 8) / c.scale;
                    const auto y = y0 + c.area.getHeight() * (0.1f + 0.02f * (float) i);
                    grid.splat (x, y, radius, GlowColour { 40.0f, 160.0f, 255.0f }, 0.04f);
                }
            });
            EXPECT_EQ (firstRowApart (grids.narrow, grids.wide), -1) << "scale " << c.scale << " frame " << frame;
            EXPECT_EQ (grids.narrow.changedRegions(), grids.wide.changedRegions()) << "scale " << c.scale << " frame " << frame;
        }
    }
}

TEST (GlowGridWide, ScenesLookAlikeThroughBothWidths)
{
    // The whole view and each of its seven glow grids, painted through either width, in the scenes that
    // light the most, at the zooms that change the render scale and the grids' sizes.
    for (const auto scene : { Scene::moons, Scene::massive, Scene::frozenPlay })
        for (const float zoom : { 0.9f, 1.0f, 1.6f })
            drawThroughBothWidths (scene, zoom, 70, 10,
                                   [&] (VaelUI::Hero& narrowView, VaelUI::Hero& wideView, const juce::Image& a, const juce::Image& b, int tick)
                                   {
                                       const auto name = juce::String (sceneName (scene)) + " at zoom " + juce::String (zoom)
                                                         + ", tick " + juce::String (tick);
                                       EXPECT_TRUE (testing_support::samePixels (a, b)) << name;
                                       for (size_t grid = 0; grid < narrowView.getSimulation().grids.size(); ++grid)
                                           EXPECT_EQ (firstRowApart (narrowView.getSimulation().grids[grid],
                                                                     wideView.getSimulation().grids[grid]),
                                                      -1)
                                               << name << ", grid " << grid;
                                   });
}
