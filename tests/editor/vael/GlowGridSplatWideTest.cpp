// Glow grids' splats through the 256-bit loops: the same light, spans and pictures as the 128-bit ones.
#include "HeroTest.h"
#include "editor/vael/GlowGrid.h"
#include "editor/vael/WideVectors.h"
#include "tests/support/SamePixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#if VAEL_WIDE_VECTORS
 #include <immintrin.h>
#endif

using namespace hero_testing;
using testing_support::wideLoopsAvailable;
using testing_support::WideLoops;
using VaelUI::GlowColour;
using VaelUI::GlowGrid;

namespace
{
#if VAEL_WIDE_VECTORS
VAEL_WIDE void wideReciprocalSquareRoots (const float* in, float* out, int count)
{
    for (int i = 0; i + 8 <= count; i += 8)
        _mm256_storeu_ps (out + i, _mm256_rsqrt_ps (_mm256_loadu_ps (in + i)));
}
#endif
} // namespace

TEST (GlowGridSplatWide, TheWideReciprocalSquareRootIsTheNarrowOne)
{
#if VAEL_WIDE_VECTORS
    if (! wideLoopsAvailable())
        GTEST_SKIP() << "no 256-bit vectors here";
    // Distances squared as the splats meet them: from the floor of 1e-30 to far beyond any radius.
    std::vector<float> in;
    for (float x = 1.0e-30f; x < 1.0e6f; x *= 1.0007f)
        in.push_back (x);
    in.resize (in.size() & ~(size_t) 7);
    std::vector<float> wide (in.size()), narrow (in.size());
    wideReciprocalSquareRoots (in.data(), wide.data(), (int) in.size());
    for (size_t i = 0; i < in.size(); i += 4)
        _mm_storeu_ps (narrow.data() + i, _mm_rsqrt_ps (_mm_loadu_ps (in.data() + i)));
    EXPECT_EQ (std::memcmp (wide.data(), narrow.data(), in.size() * sizeof (float)), 0);
#else
    GTEST_SKIP() << "no 256-bit vectors in this build";
#endif
}

TEST (GlowGridSplatWide, SplatsOfEveryWidthAndAlignmentAddWhatTheNarrowLoopsAdd)
{
    // Splats whose rows run 1 to 17 cells and more, starting at every column alignment and sub-cell
    // offset, alone and with a core, across tile edges and up to the grid's right edge, large faint ones
    // through the coarse copy: into planes (masked and not) and by tiles. Light, pixels and dirty parts
    // must be the same bits through both widths.
    if (! wideLoopsAvailable())
        GTEST_SKIP() << "no 256-bit vectors here";
    const WideLoops restore (true);
    struct Case
    {
        juce::Rectangle<float> area;
        float scale;
        int mask;
        bool tiled, wholeRows;
    };
    const juce::Rectangle<float> view { -634.0f, -262.0f, 1268.0f, 540.0f }, disc { -226.0f, -226.0f, 452.0f, 502.0f };
    const Case cases[] = {
        { disc, 0.5f, GlowGrid::insideDisc, false, false }, // body and trails
        { view, 0.5f, GlowGrid::noMask, false, false },
        { view, 1.0f, GlowGrid::noMask, true, false }, // front and back
        { view, 0.9f, GlowGrid::noMask, true, false },
        { disc, 1.6f, GlowGrid::insideDisc, true, false }, // sparks
        { view, 0.5f, GlowGrid::noMask, true, true }, // halo
    };
    for (const auto& c : cases)
    {
        GlowGrid narrow, wide;
        for (auto* grid : { &narrow, &wide })
        {
            grid->drawByTiles (c.tiled, c.wholeRows);
            grid->configure (c.area, c.scale, c.mask);
            grid->allowCoarseSplats (true);
        }
        const auto width = narrow.getWidth(), height = narrow.getHeight();
        // Design coordinates of a point given in cells.
        const auto at = [&] (float column, float row)
        {
            return juce::Point<float> (column / c.scale + c.area.getX(), row / c.scale + c.area.getY());
        };
        const auto draw = [&] (GlowGrid& grid, bool useWide)
        {
            // As at the start of every frame, which takes the width.
            VaelUI::setWideVectorsAllowed (useWide);
            grid.configure (c.area, c.scale, c.mask);
            int band = 0;
            for (int cells = 1; cells <= 19; ++cells) // a row of about this many cells at the splat's middle
                for (int offset = 0; offset < 8; ++offset)
                {
                    // h cells of radius; the centre at an eighth of a cell more each time, a column more
                    // each time, so the first column takes every alignment.
                    const auto h = 0.5f * (float) cells + 0.0625f * (float) offset;
                    const auto column = 3.0f + (float) (offset * 23 + cells * 41 % 64) + 0.125f * (float) offset;
                    const auto row = 10.0f + (float) (band++ % (height - 20)) + 0.3f * (float) offset;
                    const auto p = at (column, row);
                    const auto radius = h / c.scale;
                    const GlowColour colour { 255.0f, 40.0f + 25.0f * (float) offset, 10.0f * (float) cells };
                    grid.splat (p.x, p.y, radius, colour, 0.7f);
                    grid.splatWithCore (p.x + 2.0f * radius, p.y, radius * 2.0f, colour, 0.5f);
                    // Up to the right edge: the last cells of a row one by one.
                    const auto edge = at ((float) width - 0.5f * (float) offset, row);
                    grid.splat (edge.x, edge.y, radius, colour, 0.6f);
                    grid.splatWithCore (edge.x, edge.y + 3.0f * radius, 2.0f * radius, colour, 0.6f);
                    // Across a tile's corner.
                    const auto corner = at ((float) (GlowGrid::kTileWidth * (1 + offset % 3)) + 0.25f * (float) offset,
                                            (float) (GlowGrid::kTileHeight * (1 + cells % 3)));
                    grid.splat (corner.x, corner.y, radius, colour, 0.4f);
                }
            // Large and faint: through the coarse copy, with rows far longer than a group.
            for (int k = 0; k < 6; ++k)
            {
                const auto p = at (20.0f + 37.3f * (float) k, 15.0f + 9.1f * (float) k);
                grid.splat (p.x, p.y, (14.0f + 3.3f * (float) k) / c.scale, { 30.0f, 200.0f, 255.0f }, 0.05f);
            }
        };
        for (int frame = 0; frame < 2; ++frame)
        {
            draw (narrow, false);
            draw (wide, true);
            if (! c.tiled)
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_EQ (std::memcmp (narrow.lightPlane (channel), wide.lightPlane (channel),
                                            (size_t) (width * height) * sizeof (float)),
                               0)
                        << "scale " << c.scale << " channel " << channel;
            narrow.resolve();
            wide.resolve();
            EXPECT_TRUE (testing_support::samePixels (narrow.getImage(), wide.getImage())) << "scale " << c.scale << " frame " << frame;
            EXPECT_EQ (narrow.dirtyImage().cells, wide.dirtyImage().cells);
            EXPECT_EQ (narrow.changedCells(), wide.changedCells());
            EXPECT_EQ (narrow.changedRegions(), wide.changedRegions());
        }
    }
}

TEST (GlowGridSplatWide, TheViewPaintsTheSamePictureThroughBothWidths)
{
    // Two views alike, one painted with the 128-bit loops, one with the 256-bit ones, tick by tick.
    if (! wideLoopsAvailable())
        GTEST_SKIP() << "no 256-bit vectors here";
    for (const auto scene : { Scene::moons, Scene::massive, Scene::frozenPlay })
        for (const float zoom : { 0.9f, 1.0f, 1.6f })
            drawThroughBothWidths (scene, zoom, 80, 12, [&] (auto&, auto&, const juce::Image& a, const juce::Image& b, int tick) {
                ASSERT_TRUE (testing_support::samePixels (a, b)) << sceneName (scene) << " at zoom " << zoom << ", tick " << tick;
            });
}
