// Glow grids: splats, tone mapping, clearing and fading, dirty parts, and the renderer's seven layers.
#include "Artifacts.h"
#include "VaelFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace testing_support;
using VaelUI::GlowColour;
using VaelUI::GlowGrid;
using VaelUI::VaelSimulation;

namespace
{
// The origin is the disc's centre, but not the middle of this area: y runs from -226 to 276. At
// scale 0.5 that makes 226 by 251 cells, with the origin at the corner of cell (113, 113).
const juce::Rectangle<float> kDisc { -226.0f, -226.0f, 452.0f, 502.0f };

// Reads the stored bytes as they are, with the colours premultiplied by alpha. The image has to be
// ARGB, since the cast does not check its format.
juce::PixelARGB pixelAt (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
}

// Counts pixels whose alpha is not zero, however faint. Alpha follows the brightest channel, so a
// pixel with zero alpha is dark in all of them.
int litPixels (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha() != 0 ? 1 : 0;
    return count;
}

// The layers as the view lays them down, each dirty part stretched onto its place.
juce::Image composite (VaelSimulation& simulation, float renderScale)
{
    juce::Image frame (juce::Image::ARGB, juce::roundToInt (1268 * renderScale), juce::roundToInt (540 * renderScale), true);
    juce::Graphics g (frame);
    // From here on coordinates are those of the 1268 by 540 view, which is also what the parts'
    // areas are given in. The grids may therefore have other resolutions than the frame.
    g.addTransform (juce::AffineTransform::scale (renderScale));
    g.fillAll (juce::Colour (0xff07080a));
    // Back to front: each layer blends over those drawn before it, so the order is part of the
    // picture.
    for (auto index : { VaelSimulation::haloGrid, VaelSimulation::backGrid, VaelSimulation::bodyGrid,
                        VaelSimulation::trailGrid, VaelSimulation::sparkGrid, VaelSimulation::markGrid,
                        VaelSimulation::frontGrid })
    {
        const auto part = simulation.grids[(size_t) index].dirtyImage();
        if (part.isEmpty())
            continue;
        const auto image = part.clippedImage();
        // Maps the part's own pixels onto its area in the view. A part 100 cells wide from a grid
        // at scale 0.5 covers 200 view units.
        g.drawImageTransformed (image, juce::RectanglePlacement (juce::RectanglePlacement::stretchToFit)
                                           .getTransformToFit (image.getBounds().toFloat(),
                                                               part.area));
    }
    return frame;
}
} // namespace

TEST (GlowGrid, ASplatFallsOffFromItsCentreAndTonemapsIntoPremultipliedPixels)
{
    GlowGrid grid;
    // Configure returns true when it sets the grid up and false when the same area, scale and mask
    // are asked for again.
    ASSERT_TRUE (grid.configure ({ -50.0f, -50.0f, 100.0f, 100.0f }, 1.0f, GlowGrid::noMask));
    EXPECT_FALSE (grid.configure ({ -50.0f, -50.0f, 100.0f, 100.0f }, 1.0f, GlowGrid::noMask));
    EXPECT_EQ (grid.getWidth(), 100);

    // Centre (0.5, 0.5): the cell (50, 50) is exactly there.
    grid.splat (0.5f, 0.5f, 9.8f, { 255.0f, 127.5f, 0.0f }, 2.0f);
    // The planes hold rows one after another, 100 cells each here, so a cell lies at row * 100 +
    // column.
    const auto at = [&] (int column, int row, int channel) { return grid.lightPlane (channel)[row * 100 + column]; };
    EXPECT_FLOAT_EQ (at (50, 50, 0), 2.0f);
    EXPECT_FLOAT_EQ (at (50, 50, 1), 1.0f);
    EXPECT_EQ (at (50, 50, 2), 0.0f);
    // Five cells from the centre with radius 9.8: 1 - 5 / 9.8 is about 0.49, its square 0.24, and
    // twice that 0.48.
    EXPECT_NEAR (at (55, 50, 0), 2.0f * std::pow (1.0f - 5.0f / 9.8f, 2.0f), 2.0e-3f); // (1 - d)^2, d to 12 bits
    EXPECT_EQ (at (60, 50, 0), 0.0f); // beyond the radius
    // Cell (42, 44) is 8 columns and 6 rows away, so at distance 10. It lies inside the square
    // around the splat but outside its circle, which a fill by bounding box would get wrong.
    EXPECT_EQ (at (42, 44, 0), 0.0f); // outside

    grid.resolve();
    const auto centre = pixelAt (grid.getImage(), 50, 50);
    // c / (c + 1): 2/3 of full for red (alpha follows the brightest channel), half for green, none for blue.
    EXPECT_NEAR (centre.getAlpha(), 170, 1);
    EXPECT_NEAR (centre.getRed(), 170, 1);
    EXPECT_NEAR (centre.getGreen(), 128, 1);
    EXPECT_EQ (centre.getBlue(), 0);
    const juce::Image::BitmapData data (grid.getImage(), juce::Image::BitmapData::readOnly);
    // Premultiplied pixels must not have a colour above their alpha, or blending them would give
    // too much light. The square from 40 to 60 holds the whole splat.
    for (int y = 40; y <= 60; ++y)
        for (int x = 40; x <= 60; ++x)
        {
            const auto p = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            ASSERT_LE (p.getRed(), p.getAlpha());
            ASSERT_LE (p.getGreen(), p.getAlpha());
        }

    // The dirty part: the drawn cells grown by two, in view coordinates around the vael centre.
    const auto part = grid.dirtyImage();
    // With radius 9.8 around cell 50, the lit cells run from 41 to 59. Two more on each side give
    // 39 to 61, and the right and bottom ends are exclusive, hence 62.
    EXPECT_EQ (part.cells, juce::Rectangle<int>::leftTopRightBottom (39, 39, 62, 62));
    // Cell 39 begins at -50 + 39 = -11 and cell 61 ends at 12. The vael centre, which is the
    // grid's origin, sits at (634, 262) in the view.
    EXPECT_EQ (part.area, juce::Rectangle<float>::leftTopRightBottom (634.0f - 11.0f, 262.0f - 11.0f, 634.0f + 12.0f, 262.0f + 12.0f));
    EXPECT_EQ (part.clippedImage().getWidth(), 23);
}

TEST (GlowGrid, EveryPixelIsTheDitheredToneMapOfItsLight)
{
    // Lights a few cells apart across tile edges, at the grid's right edge and over one another.
    GlowGrid grid;
    // A splat at x falls in column x + 101 of 202. So -40 and -35 go to columns 61 and 66, 26 and
    // 29 to 127 and 130, and 99.5 ends up next to the right edge.
    grid.configure ({ -101.0f, -40.0f, 202.0f, 80.0f }, 1.0f, GlowGrid::noMask);
    const float xs[] = { -40.0f, -35.0f, -31.5f, 26.0f, 29.0f, 99.5f, 0.0f };
    // Radii grow from 2 to 8 cells and intensities from 0.3 to 2.1, so that both the steep and the
    // flat part of the tone curve are met.
    for (int i = 0; i < 7; ++i)
        grid.splat (xs[i], (float) (i * 9 - 30), 2.0f + (float) i, { 255.0f, 40.0f * (float) i, 10.0f }, 0.3f * (float) (i + 1));
    // Cells 57..61 and 64..68 of one row: two tiles' spans two cells apart.
    grid.splat (-41.5f, 0.5f, 2.5f, GlowColour::white(), 1.0f);
    grid.splat (-34.5f, 0.5f, 2.5f, GlowColour::white(), 1.0f);

    const auto cells = grid.getWidth() * grid.getHeight();
    // The light is copied before resolve, because without persistence it does not stay in the
    // planes for the next frame. The copy is what the pixels are compared with.
    std::vector<float> light[3];
    for (int c = 0; c < 3; ++c)
        light[c].assign (grid.lightPlane (c), grid.lightPlane (c) + cells);
    grid.resolve();

    // The expected level of one channel: tone mapped, dithered by q, clamped and rounded. Light 1
    // gives 127.5, so 127 at q = -0.6 and 128 at q = 0.6. A channel without light stays 0, as the
    // dither alone must not make it glow.
    const auto level = [] (float c, float q) { return c > 0.0f ? (int) (juce::jlimit (0.0f, 255.0f, 255.0f * c / (c + 1.0f) + q) + 0.5f) : 0; };
    const juce::Image::BitmapData data (grid.getImage(), juce::Image::BitmapData::readOnly);
    int lit = 0;
    for (int row = 0; row < grid.getHeight(); ++row)
        for (int column = 0; column < grid.getWidth(); ++column)
        {
            const auto i = (size_t) (row * grid.getWidth() + column);
            // The products wrap in 32 bits by intent of unsigned arithmetic, and the top byte is
            // kept, 0 to 255. It depends on the cell alone, so the dither stands still from frame
            // to frame.
            const auto hash = ((uint32_t) column * 500282233u + (uint32_t) row * 1387841383u) >> 24;
            // Spreads the byte over -0.6 to 0.6 levels: 0 gives -0.6 and 255 gives 0.6.
            const auto q = ((float) hash / 255.0f - 0.5f) * 1.2f;
            const auto p = *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (column, row));
            // Within one level: the fast reciprocal may round the other way now and then.
            ASSERT_NEAR ((int) p.getRed(), level (light[0][i], q), 1) << column << ", " << row;
            ASSERT_NEAR ((int) p.getGreen(), level (light[1][i], q), 1) << column << ", " << row;
            ASSERT_NEAR ((int) p.getBlue(), level (light[2][i], q), 1) << column << ", " << row;
            // Alpha is the level of the brightest channel with the same q as the colours. A
            // separate dither for alpha could push a colour above it.
            ASSERT_NEAR ((int) p.getAlpha(), level (std::max ({ light[0][i], light[1][i], light[2][i] }), q), 1) << column << ", " << row;
            lit += p.getAlpha() > 0 ? 1 : 0;
        }
    // A grid left dark, with its copied light all zero, would pass every comparison above, so some
    // light is demanded.
    EXPECT_GT (lit, 200);
}

TEST (GlowGrid, NoCellBeyondASplatsRadiusGetsLight)
{
    // Light just outside a splat would sit where no dirty span reaches, never shown and never cleared.
    GlowGrid grid;
    grid.configure ({ -101.0f, -40.0f, 202.0f, 80.0f }, 1.0f, GlowGrid::noMask);
    // Steps that are no whole fraction of a cell move the centre through many sub-cell positions.
    // Radii run from 0.3 to about 12.2, and as 97 and 131 share no factor, no pair of y and radius
    // comes twice in 400 splats.
    for (int i = 0; i < 400; ++i)
    {
        const auto x = -95.0f + 0.4737f * (float) i, y = -30.0f + 0.1531f * (float) (i % 97);
        const auto radius = 0.3f + 0.0917f * (float) (i % 131);
        grid.splat (x, y, radius, GlowColour::white(), 1.0f);
        // Splats are at least 0.7 cells in radius. The first five radii of each cycle, 0.3 to
        // about 0.67, are below that, so light up to 0.7 is allowed for them.
        const auto h = std::max (radius, 0.7f);
        for (int row = 0; row < grid.getHeight(); ++row)
            for (int column = 0; column < grid.getWidth(); ++column)
                if (std::hypot (grid.cellX (column) - x, grid.cellY (row) - y) > h)
                    ASSERT_EQ (grid.lightPlane (0)[row * grid.getWidth() + column], 0.0f)
                        << "splat " << i << " cell " << column << ", " << row;
        // The planes are emptied by hand, since resolve is not called in this loop. Otherwise the
        // light of earlier splats would be blamed on the next one.
        for (int c = 0; c < 3; ++c)
            std::fill (grid.lightPlane (c), grid.lightPlane (c) + grid.getWidth() * grid.getHeight(), 0.0f);
    }
}

TEST (GlowGrid, TinyOrNegligibleSplatsDrawNothingAndTheMaskKeepsLightInsideTheDisc)
{
    GlowGrid grid;
    grid.configure (kDisc, 0.5f, GlowGrid::insideDisc);
    // Three ways to draw nothing: an intensity too low, a radius of zero, and a core splat that is
    // too faint. None of them may mark cells, or the grid would be shown and cleared for no light.
    grid.splat (0.0f, 0.0f, 10.0f, GlowColour::white(), 0.0005f);
    grid.splat (0.0f, 0.0f, 0.0f, GlowColour::white(), 1.0f);
    grid.splatWithCore (0.0f, 0.0f, 10.0f, GlowColour::white(), 0.002f);
    grid.resolve();
    EXPECT_TRUE (grid.dirtyImage().isEmpty());

    // A splat across the rim: full inside, nothing outside, a soft edge over the outer 7 %.
    grid.splat (196.0f, 0.0f, 40.0f, GlowColour::white(), 1.0f);
    // Column 213 has its centre at 213.5 / 0.5 - 226 = 201, past the rim at 196. Cell (113, 113)
    // is centred at (1, 1), well inside the disc.
    EXPECT_FLOAT_EQ (grid.maskAt (200 / 2 + 113, 113), 0.0f);
    EXPECT_FLOAT_EQ (grid.maskAt (113, 113), 1.0f);
    // The splat reaches from x = 156 to 236, so much of it lies past the rim. The planes are read
    // before the next resolve, which shows that the mask acts on the light itself and not just on
    // the pixels.
    for (int row = 0; row < grid.getHeight(); ++row)
        for (int column = 0; column < grid.getWidth(); ++column)
            if (std::hypot (grid.cellX (column), grid.cellY (row)) >= 196.0f)
                ASSERT_EQ (grid.lightPlane (0)[row * grid.getWidth() + column], 0.0f);
}

TEST (GlowGrid, WithoutPersistenceTheNextFrameClearsAndLeavesNoDirtyImage)
{
    GlowGrid grid;
    grid.configure (kDisc, 1.0f, GlowGrid::insideDisc);
    grid.splat (-40.0f, 30.0f, 12.0f, { 200.0f, 100.0f, 50.0f }, 1.0f);
    grid.resolve();
    const auto drawn = grid.dirtyImage();
    ASSERT_FALSE (drawn.isEmpty());
    // A disc of radius 12 covers about 452 cells at scale 1. The bound is lower because light near
    // the rim is too faint to reach a pixel level.
    EXPECT_GT (litPixels (grid.getImage()), 300);

    // No splat was added since the last resolve, so this frame has to put out what the one before
    // showed.
    grid.resolve();
    EXPECT_TRUE (grid.dirtyImage().isEmpty());
    EXPECT_EQ (litPixels (grid.getImage()), 0);
    // Cells that went dark count as changed, or a view that repaints just the changes would keep
    // the old light on screen. The two cells of margin in the dirty part are taken off, as nothing
    // was drawn there.
    EXPECT_TRUE (grid.changedCells().contains (drawn.cells.reduced (2)));

    // Now neither this frame nor the one before has light, so there is nothing left to repaint.
    grid.resolve();
    EXPECT_TRUE (grid.changedCells().isEmpty()); // a dark grid costs nothing
    EXPECT_TRUE (grid.changedRegions().empty());
}

TEST (GlowGrid, LargeFaintSplatsLookLikeTheirDiscsAndClearTheNextFrame)
{
    // Large soft discs (faint, so that their peak stays low) are drawn at half the resolution; they must
    // still land where the disc is, cross the grid's edges and the mask's rim, and leave nothing behind.
    struct Case
    {
        juce::Rectangle<float> area;
        float scale;
        int mask;
        float x, y, radius, intensity;
    };
    const juce::Rectangle<float> view { -634.0f, -262.0f, 1268.0f, 540.0f };
    const Case cases[] = {
        { view, 1.0f, GlowGrid::noMask, 0.3f, -0.7f, 40.0f, 0.08f },
        { view, 2.0f, GlowGrid::noMask, 371.2f, 55.5f, 27.0f, 0.08f },
        { view, 1.0f, GlowGrid::noMask, -620.0f, -250.0f, 60.0f, 0.08f }, // over the top left corner
        { view, 1.0f, GlowGrid::noMask, 630.5f, 270.2f, 33.0f, 0.08f }, // over the bottom right corner
        { kDisc, 0.5f, GlowGrid::insideDisc, 150.0f, -90.0f, 70.0f, 0.08f }, // across the rim
        { kDisc, 0.5f, GlowGrid::insideDisc, -3.0f, 5.0f, 43.0f, 0.08f },
    };
    for (const auto& c : cases)
    {
        GlowGrid grid;
        grid.configure (c.area, c.scale, c.mask);
        // Coarse drawing has to be allowed for each grid; without this call the test would not
        // reach the half-resolution path.
        grid.allowCoarseSplats (true);
        const GlowColour colour { 255.0f, 120.0f, 30.0f };
        grid.splat (c.x, c.y, c.radius, colour, c.intensity);
        grid.resolve();

        // The radius in cells: 70 units at scale 0.5 make 35.
        const auto h = c.radius * c.scale;
        const juce::Image::BitmapData data (grid.getImage(), juce::Image::BitmapData::readOnly);
        int lit = 0;
        for (int row = 0; row < grid.getHeight(); ++row)
            for (int column = 0; column < grid.getWidth(); ++column)
            {
                // The distance from the splat's centre as a fraction of its radius: 0 in the
                // middle, 1 at the rim, where the light ends.
                const auto d = std::hypot (grid.cellX (column) - c.x, grid.cellY (row) - c.y) * c.scale / h;
                const auto fall = std::max (1.0f - d, 0.0f);
                // Red is the strongest channel at 255, so alpha follows this value without a
                // colour factor. At the centre 0.08 gives 255 * 0.08 / 1.08, about 19 levels.
                const auto light = grid.maskAt (column, row) * fall * fall * c.intensity;
                const auto hash = ((uint32_t) column * 500282233u + (uint32_t) row * 1387841383u) >> 24;
                const auto q = ((float) hash / 255.0f - 0.5f) * 1.2f;
                // Left unrounded, so the tolerance below also takes in the rounding to whole
                // levels.
                const auto expected = light > 0.0f ? juce::jlimit (0.0f, 255.0f, 255.0f * light / (light + 1.0f) + q) : 0.0f;
                const auto alpha = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (column, row))->getAlpha();
                // Half the resolution rounds off a disc's peak by up to two levels.
                ASSERT_NEAR ((float) alpha, expected, 2.0f) << c.x << ", " << c.y << " r " << c.radius << " cell " << column << ", " << row;
                lit += alpha > 0 ? 1 : 0;
            }
        EXPECT_GT (lit, (int) (h * h / 2.0f)) << c.x << ", " << c.y; // at least a quarter of the disc

        // A juce::Image shares its pixels when copied by assignment, so a deep copy is needed to
        // keep this frame while the grid goes on drawing.
        const auto first = grid.getImage().createCopy();

        grid.resolve();
        EXPECT_EQ (litPixels (grid.getImage()), 0) << c.x << ", " << c.y;
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < grid.getWidth() * grid.getHeight(); ++i)
                ASSERT_EQ (grid.lightPlane (channel)[i], 0.0f);

        // Nothing of the first frame's light lingers to add to the same splat again.
        grid.splat (c.x, c.y, c.radius, colour, c.intensity);
        grid.resolve();
        const juce::Image::BitmapData again (grid.getImage(), juce::Image::BitmapData::readOnly), before (first, juce::Image::BitmapData::readOnly);
        // Compared row by row, 4 bytes to a pixel, because lines may be padded. Equal bytes can be
        // demanded since the dither is the same for a cell in both frames.
        for (int row = 0; row < grid.getHeight(); ++row)
            ASSERT_EQ (std::memcmp (again.getLinePointer (row), before.getLinePointer (row), (size_t) grid.getWidth() * 4), 0) << "row " << row;
    }
}

TEST (GlowGrid, ABaseLightResolvesAsIfItWereAddedToEveryCell)
{
    // The same light, once added into the cells and once given as the grid's base light, over a splat,
    // with one shape, and with two shapes and the angle band; a frame without it goes dark.
    for (const bool withBand : { false, true })
    {
        // One grid gets the light written into its planes, the other gets it described by pointers
        // and gains; both must show the same.
        GlowGrid added, based;
        const juce::Rectangle<float> area { -101.0f, -40.0f, 202.0f, 80.0f };
        added.configure (area, 1.0f, GlowGrid::noMask);
        based.configure (area, 1.0f, GlowGrid::noMask);
        const auto cells = (size_t) (added.getWidth() * added.getHeight());
        std::vector<float> weight (cells), band (cells);
        std::vector<uint16_t> angle (cells);
        std::array<float, GlowGrid::kAngleSteps> table {};
        for (size_t i = 0; i < cells; ++i)
        {
            weight[i] = (float) (i % 97) / 97.0f;
            band[i] = (float) (i % 13) / 13.0f;
            // The remainder keeps each index inside the table, and the factor 7 makes neighbouring
            // cells look up entries apart from each other.
            angle[i] = (uint16_t) ((i * 7) % GlowGrid::kAngleSteps);
        }
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = 0.5f * (float) (i % 5);
        const GlowColour colour { 0.9f, 0.5f, 0.2f }, bandColour { 0.1f, 0.3f, 0.8f };
        const auto gain = 0.7f, secondGain = 0.4f;
        for (size_t i = 0; i < cells; ++i)
        {
            // The second shape is the band read backwards: cell 0 takes the last value. The vector
            // named second below is filled in that same order for the other grid.
            const auto w = weight[i] * gain + (withBand ? band[(cells - 1 - i)] * secondGain : 0.0f);
            // The band's light is its weight in the cell times the table's value for the cell's
            // angle, tinted with a colour of its own.
            const auto e = withBand ? band[i] * table[angle[i]] : 0.0f;
            added.lightPlane (0)[i] += w * colour.r + e * bandColour.r;
            added.lightPlane (1)[i] += w * colour.g + e * bandColour.g;
            added.lightPlane (2)[i] += w * colour.b + e * bandColour.b;
        }
        // Light written straight into the planes bypasses splat, which otherwise marks the cells
        // it touches. Unmarked light would be neither shown nor cleared.
        added.markDrawn (added.allCells());
        GlowGrid::BaseLight light;
        // The base light refers to these arrays by pointer, so they must stay alive and keep their
        // size until resolve has run.
        light.weight = weight.data();
        light.gain = gain;
        // Declared outside the condition below, because the light keeps a pointer into it that is
        // still needed after that block ends.
        std::vector<float> second (band.rbegin(), band.rend());
        if (withBand)
        {
            light.secondWeight = second.data();
            light.secondGain = secondGain;
            light.band = band.data();
            light.angle = angle.data();
            light.bandTable = table.data();
            light.bandColour = bandColour;
        }
        light.colour = colour;
        based.setBaseLight (light);
        for (auto* grid : { &added, &based })
        {
            grid->splat (-30.0f, 5.0f, 20.0f, GlowColour::white(), 0.8f);
            // Drawn after the base light is set, so resolve has to combine the two, also in the
            // last columns of a row.
            grid->splat (99.0f, -39.0f, 3.0f, GlowColour::white(), 0.8f); // at the grid's right edge
            grid->resolve();
        }

        const juce::Image::BitmapData a (added.getImage(), juce::Image::BitmapData::readOnly), b (based.getImage(), juce::Image::BitmapData::readOnly);
        for (int row = 0; row < added.getHeight(); ++row)
            for (int column = 0; column < added.getWidth(); ++column)
            {
                const auto pa = *reinterpret_cast<const juce::PixelARGB*> (a.getPixelPointer (column, row));
                const auto pb = *reinterpret_cast<const juce::PixelARGB*> (b.getPixelPointer (column, row));
                // The sums differ only in the order of their adds.
                ASSERT_NEAR ((int) pa.getAlpha(), (int) pb.getAlpha(), 1) << column << ", " << row << " band " << withBand;
                ASSERT_NEAR ((int) pa.getRed(), (int) pb.getRed(), 1) << column << ", " << row << " band " << withBand;
                ASSERT_NEAR ((int) pa.getGreen(), (int) pb.getGreen(), 1) << column << ", " << row << " band " << withBand;
                ASSERT_NEAR ((int) pa.getBlue(), (int) pb.getBlue(), 1) << column << ", " << row << " band " << withBand;
            }
        EXPECT_GT (litPixels (based.getImage()), (int) cells / 2);

        // A base light counts for one frame. Nothing is set again here, so the grid goes dark
        // although the arrays still exist.
        based.resolve();
        EXPECT_EQ (litPixels (based.getImage()), 0) << "band " << withBand;
        EXPECT_TRUE (based.dirtyImage().isEmpty());
    }
}

TEST (GlowGrid, ChangedRegionsHoldEveryChangeAndLeaveTheDarkBetweenLightsOut)
{
    GlowGrid grid;
    grid.configure ({ -634.0f, -262.0f, 1268.0f, 540.0f }, 1.0f, GlowGrid::noMask);
    grid.splat (-500.0f, 0.0f, 10.0f, GlowColour::white(), 1.0f);
    grid.splat (500.0f, 4.0f, 10.0f, GlowColour::white(), 1.0f);
    grid.resolve();

    // The lights sit around columns 134 and 1134. A single rectangle around both would hold every
    // change too, but would have the view repaint about a thousand dark columns; the strip from
    // 570 to 698 must stay free.
    const auto& regions = grid.changedRegions();
    ASSERT_FALSE (regions.empty());
    for (const auto& r : regions)
        EXPECT_FALSE (r.intersects (juce::Rectangle<int> (634 - 64, 0, 128, grid.getHeight()))) << "the dark middle is left out";

    const juce::Image::BitmapData data (grid.getImage(), juce::Image::BitmapData::readOnly);
    // This is the grid's first frame, so every lit pixel is a change and has to lie in at least
    // one region.
    for (int y = 0; y < grid.getHeight(); ++y)
        for (int x = 0; x < grid.getWidth(); ++x)
            if (reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getAlpha() != 0)
                ASSERT_TRUE (std::any_of (regions.begin(), regions.end(), [x, y] (auto r) { return r.contains (x, y); }))
                    << x << ", " << y;
}

TEST (GlowGrid, ATrailFadesOverManyFramesToExactlyZeroNeverSubnormal)
{
    GlowGrid grid;
    grid.configure (kDisc, 0.5f, GlowGrid::insideDisc);
    // With persistence the light stays in the planes and is dimmed from frame to frame instead of
    // being cleared.
    grid.setPersistence (0.8f);
    grid.splat (20.0f, -10.0f, 30.0f, { 255.0f, 200.0f, 120.0f }, 2.0f);

    const auto cells = grid.getWidth() * grid.getHeight();
    // Applies a check to all three planes and stops at the first cell that fails.
    const auto everyCell = [&] (auto predicate)
    {
        for (int channel = 0; channel < 3; ++channel)
            for (int i = 0; i < cells; ++i)
                if (! predicate (grid.lightPlane (channel)[i]))
                    return false;
        return true;
    };
    int framesLit = 0;
    // Starts above any possible pixel count, so the first frame passes the comparison below.
    int lastLitPixels = 1 << 30;
    for (int frame = 0; frame < 200; ++frame)
    {
        // No splat follows the first one, so each round just fades what is left.
        grid.resolve();
        const auto part = grid.dirtyImage();
        if (part.isEmpty())
            break;
        // A fading trail is shown whole, not only where it was last drawn.
        EXPECT_EQ (part.cells, grid.allCells());
        const auto lit = litPixels (grid.getImage());
        // Since the dither is fixed for each cell, dimming light can put pixels out but must not
        // light new ones.
        EXPECT_LE (lit, lastLitPixels);
        lastLitPixels = lit;
        ++framesLit;
        // Repeated dimming would drive floats into the subnormal range, below about 1.2e-38, where
        // many processors calculate far more slowly. Light must drop to zero before that.
        ASSERT_TRUE (everyCell ([] (float v) { return std::fpclassify (v) != FP_SUBNORMAL; })) << "frame " << frame;
    }
    // More than 20 frames shows a fade and not a sudden clear; fewer than 200 shows that the loop
    // ended on a dark grid and did not run out.
    EXPECT_GT (framesLit, 20);
    EXPECT_LT (framesLit, 200);
    // Dark pixels alone would not prove this, as light too faint for one level could still sit in
    // the planes.
    EXPECT_TRUE (everyCell ([] (float v) { return v == 0.0f; }));
    EXPECT_EQ (litPixels (grid.getImage()), 0);
}

TEST (GlowGrid, ARenderScaleChangeRenewsOnlyTheGridsThatFollowIt)
{
    auto simulation = std::make_unique<VaelSimulation>();
    runTicks (*simulation, 120, [] (float t) { return loudFrame (t); });
    simulation->render (1.0f);

    // The addresses of the pixels, kept for comparison and not read through. The same address
    // after the second render means the grid kept its image.
    std::array<const void*, VaelSimulation::numGrids> pixelsBefore {};
    std::array<int, VaelSimulation::numGrids> widthBefore {};
    for (size_t g = 0; g < pixelsBefore.size(); ++g)
    {
        const juce::Image::BitmapData data (simulation->grids[g].getImage(), juce::Image::BitmapData::readOnly);
        pixelsBefore[g] = data.data;
        widthBefore[g] = simulation->grids[g].getWidth();
    }
    // There must be a trail at this point, or its survival through the scale change would show
    // nothing.
    ASSERT_GT (litPixels (simulation->grids[VaelSimulation::trailGrid].getImage()), 0);

    // No tick runs between the two renders, so the scale is the one thing that differs.
    simulation->render (2.0f);
    for (size_t g = 0; g < pixelsBefore.size(); ++g)
    {
        // Sparks, front and back are drawn at the render scale, so doubling it gives them new
        // images of twice the width. The other grids keep both image and width.
        const auto followsScale = g == VaelSimulation::sparkGrid || g == VaelSimulation::frontGrid || g == VaelSimulation::backGrid;
        const juce::Image::BitmapData data (simulation->grids[g].getImage(), juce::Image::BitmapData::readOnly);
        EXPECT_EQ (data.data != pixelsBefore[g], followsScale) << "grid " << g;
        EXPECT_EQ (simulation->grids[g].getWidth(), followsScale ? 2 * widthBefore[g] : widthBefore[g]) << "grid " << g;
    }
    // The trails keep fading from where they were.
    EXPECT_EQ (simulation->grids[VaelSimulation::trailGrid].dirtyImage().cells,
               simulation->grids[VaelSimulation::trailGrid].allCells());
}

TEST (GlowGrid, TheRenderedLayersLookLikeTheVael)
{
    for (auto scale : { 1.0f, 2.0f })
    {
        auto simulation = std::make_unique<VaelSimulation>();
        // The second argument of loudFrame rises from 0 to 0.9 once t passes 8, so the picture is
        // taken after that change.
        runTicks (*simulation, 400, [] (float t) { return loudFrame (t, t > 8.0f ? 0.9f : 0.0f); });
        simulation->render (scale);
        const auto frame = composite (*simulation, scale);
        // Saved for a look by eye; the checks below read the frame in memory.
        saveArtifact (frame, "vael-grids-loud-massive@" + juce::String ((int) scale) + "x.png");

        // Light on the disc, dark in the corners, each layer drawn.
        for (auto index : { VaelSimulation::haloGrid, VaelSimulation::bodyGrid, VaelSimulation::trailGrid,
                            VaelSimulation::sparkGrid, VaelSimulation::frontGrid, VaelSimulation::backGrid })
            EXPECT_FALSE (simulation->grids[(size_t) index].dirtyImage().isEmpty()) << "grid " << index << " at " << scale;
        // The vael centre in frame pixels: (634, 262) at scale 1, (1268, 524) at scale 2.
        const auto centre = frame.getPixelAt (juce::roundToInt (634 * scale), juce::roundToInt (262 * scale));
        const auto corner = frame.getPixelAt (2, 2);
        // Brightness runs from 0 to 1, so the centre has to be brighter than the corner by almost
        // a third of the full range.
        EXPECT_GT (centre.getBrightness(), corner.getBrightness() + 0.3f);
    }

    for (auto scale : { 1.0f, 2.0f })
    {
        // The silent vael is rendered and saved for comparison by eye, with no expectation on its
        // pixels.
        auto quiet = std::make_unique<VaelSimulation>();
        runTicks (*quiet, 100, [] (float) { return silentFrame(); });
        quiet->render (scale);
        saveArtifact (composite (*quiet, scale), "vael-grids-silent@" + juce::String ((int) scale) + "x.png");
    }
}

TEST (GlowGrid, DrawnByTilesItShowsWhatItsPlanesWouldHold)
{
    // A grid that adds its splats tile by tile at resolve must show what one adding them into its planes
    // shows, bit for bit: splats across tile corners alone (a run ending by a tile's edge reaches into the
    // next tile), then among many over the grid and off its edges, large faint ones through the coarse
    // copy, a base light, more splats than its list holds at first; then a frame lit in one corner only
    // (tiles lit before, dark now) and a dark one.
    struct Case
    {
        juce::Rectangle<float> area;
        float scale;
        int mask;
        // The first flag goes to drawByTiles; the second gives both grids a base light in the
        // first three frames.
        bool wholeRows, withBase;
    };
    const juce::Rectangle<float> view { -634.0f, -262.0f, 1268.0f, 540.0f };
    const Case cases[] = {
        { view, 1.0f, GlowGrid::noMask, false, false },
        { view, 0.9f, GlowGrid::noMask, false, false }, // the last tile column only partly on the grid
        { kDisc, 1.6f, GlowGrid::insideDisc, false, false },
        { view, 0.5f, GlowGrid::noMask, true, true },
        { kDisc, 0.5f, GlowGrid::insideDisc, true, false },
    };
    for (const auto& c : cases)
    {
        GlowGrid planes, tiles;
        for (auto* grid : { &planes, &tiles })
        {
            grid->configure (c.area, c.scale, c.mask);
            grid->allowCoarseSplats (true);
        }
        tiles.drawByTiles (true, c.wholeRows);
        // A grid drawn by tiles has no planes to read, so this test compares pixels and changed
        // parts instead of light.
        EXPECT_EQ (tiles.lightPlane (0), nullptr);

        const auto cells = (size_t) (planes.getWidth() * planes.getHeight());
        // Weights run from 0 to 88 / 300, about 0.29. With the gain of 0.5 the base stays dim
        // enough for the splats to show over it.
        std::vector<float> weight (cells);
        for (size_t i = 0; i < cells; ++i)
            weight[i] = (float) (i % 89) / 300.0f;
        GlowGrid::BaseLight light;
        light.weight = weight.data();
        light.gain = 0.5f;
        light.colour = { 0.2f, 0.6f, 0.9f };

        // Design coordinates of a cell corner, for splats centred on tile corners.
        const auto at = [&] (int column, int row)
        {
            return juce::Point<float> ((float) column / c.scale + c.area.getX(), (float) row / c.scale + c.area.getY());
        };
        uint32_t seed = 2310;
        // A repeatable random number from 0 up to but not including 1. The shift leaves 24 bits,
        // which a float holds exactly, and 16777216 is 2 to the 24th.
        const auto next = [&seed] { return (float) ((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f; };

        // Both grids live through all four frames, so what one frame leaves behind would show up
        // in the next.
        for (int frame = 0; frame < 4; ++frame)
        {
            // Describes a frame's splats through a callback, so that one and the same sequence can
            // be sent to either grid.
            const auto draw = [&] (auto&& splat)
            {
                if (frame < 2)
                {
                    for (int i = 0; i < (frame == 0 ? 0 : 3000); ++i) // small core splats over the grid and beyond
                        splat (true, c.area.getX() - 4.0f + next() * (c.area.getWidth() + 8.0f),
                               c.area.getY() - 4.0f + next() * (c.area.getHeight() + 8.0f), 1.0f + 6.0f * next(),
                               GlowColour { 255.0f * next(), 255.0f * next(), 255.0f }, next());
                    for (int i = 0; i < (frame == 0 ? 0 : 1500); ++i) // tiny single splats, a cell or two each
                        splat (false, c.area.getX() - 2.0f + next() * (c.area.getWidth() + 4.0f),
                               c.area.getY() - 2.0f + next() * (c.area.getHeight() + 4.0f), 0.2f + 1.2f * next(),
                               GlowColour { 255.0f, 255.0f * next(), 255.0f * next() }, next());
                    for (int row = 0; row < planes.getHeight(); row += 5) // tiny ones up to the right edge
                        for (int step = 0; step < 12; ++step)
                        {
                            // Starts at the right edge of the grid and moves left by 0.37 cells a
                            // step, up to about 4 cells, so the last columns are hit at many
                            // sub-cell offsets.
                            const auto p = at (planes.getWidth(), row);
                            splat (step % 2 == 0, p.x - 0.37f * (float) step / c.scale, p.y + 0.3f / c.scale,
                                   0.4f + 0.1f * (float) step, GlowColour::white(), 0.9f);
                        }
                    for (int row = 0; row <= planes.getHeight(); row += GlowGrid::kTileHeight)
                        for (int column = 0; column <= planes.getWidth(); column += GlowGrid::kTileWidth)
                        {
                            const auto p = at (column, row);
                            splat (false, p.x + 0.3f, p.y - 0.2f, 2.0f + 3.0f * next(), GlowColour::white(), 0.7f);
                            // Frame 0 stops here, keeping the tile corners free of the large
                            // splats that would cover a missing bit of a small one.
                            if (frame == 0)
                                continue;
                            splat (false, p.x, p.y, 14.0f + 30.0f * next(), GlowColour { 255.0f, 90.0f, 20.0f }, 0.6f);
                            splat (false, p.x - 5.0f, p.y + 3.0f, 40.0f, GlowColour { 30.0f, 200.0f, 255.0f }, 0.05f); // faint: coarse
                        }
                }
                else if (frame == 2)
                {
                    // A small splat near the top left corner and a large faint one near the bottom
                    // right. Without a base light, the tiles between them were lit in frame 1 and
                    // have to be cleared now.
                    splat (true, c.area.getX() + 3.0f, c.area.getY() + 5.0f, 6.0f, GlowColour::white(), 0.8f);
                    splat (false, c.area.getRight() - 2.0f, c.area.getBottom() - 1.0f, 30.0f, GlowColour::white(), 0.05f);
                }
            };
            for (auto* grid : { &planes, &tiles })
            {
                // Set back before each grid draws, so both receive the same random numbers; adding
                // the frame gives each frame its own.
                seed = 2310u + (uint32_t) frame;
                // Given anew for each frame, as it lasts for one resolve. Frame 3 gets neither
                // this nor any splat and must come out dark.
                if (c.withBase && frame < 3)
                    grid->setBaseLight (light);
                draw ([grid] (bool core, float x, float y, float radius, GlowColour colour, float intensity) {
                    if (core)
                        grid->splatWithCore (x, y, radius, colour, intensity);
                    else
                        grid->splat (x, y, radius, colour, intensity);
                });
                grid->resolve();
            }

            const juce::Image::BitmapData a (planes.getImage(), juce::Image::BitmapData::readOnly),
                b (tiles.getImage(), juce::Image::BitmapData::readOnly);
            for (int row = 0; row < planes.getHeight(); ++row)
                ASSERT_EQ (std::memcmp (a.getLinePointer (row), b.getLinePointer (row), (size_t) planes.getWidth() * 4), 0)
                    << "scale " << c.scale << " frame " << frame << " row " << row;
            // The same pixels are not enough: a view repaints by these parts, so they must not
            // depend on how the light was added.
            EXPECT_EQ (planes.dirtyImage().cells, tiles.dirtyImage().cells) << "scale " << c.scale << " frame " << frame;
            EXPECT_EQ (planes.changedCells(), tiles.changedCells()) << "scale " << c.scale << " frame " << frame;
            EXPECT_EQ (planes.changedRegions(), tiles.changedRegions()) << "scale " << c.scale << " frame " << frame;
            // The crowded frame has to light more than an eighth of the cells, so that the two
            // grids do not agree merely by being dark.
            if (frame == 1)
                EXPECT_GT (litPixels (tiles.getImage()), (int) cells / 8) << "scale " << c.scale;
        }
        // The state after frame 3: the light of frame 2 is gone from the pixels and from the dirty
        // part.
        EXPECT_EQ (litPixels (tiles.getImage()), 0) << "scale " << c.scale;
        EXPECT_TRUE (tiles.dirtyImage().isEmpty());
    }
}
