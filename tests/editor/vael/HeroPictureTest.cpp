// The vael view's picture: the one-pass compositor against the framework's own image drawing, and
// pictures of each scene for a person to look at.
#include "HeroTest.h"

#include <gtest/gtest.h>

using namespace hero_testing;

namespace
{
// Share of pixels whose channels all lie within the tolerance.
double shareAlike (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Pictures of different size score 0, so a size mismatch fails each threshold in these tests
    // and the loop below never reads past the smaller picture.
    if (a.getBounds() != b.getBounds())
        return 0.0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int64_t alike = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            // A pixel is judged by its worst channel, alpha included: differences of 1, 0, 5 and 0
            // give 5, which fails a tolerance of 4 even though the average is small.
            const int d = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
            alike += d <= tolerance ? 1 : 0;
        }
    // The cast comes before the product and the division, so neither is done in int. Two empty
    // pictures would give 0/0, a NaN, which fails an EXPECT_GE as well.
    return (double) alike / ((double) a.getWidth() * a.getHeight());
}

// Writes the picture as a PNG into the artifacts folder, which is made on first use. Names must
// differ between cases, since a later picture of the same name replaces the earlier one.
void savePicture (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (VAEL_TEST_ARTIFACTS);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // A FileOutputStream opens an existing file at its end, so without this delete a second run
    // would append its PNG behind the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

// Makes a test layer with alpha of every strength. The last argument makes the gradient radial,
// with half the width as its radius: at 60 x 40 it is centred on (24, 20) and fades to nothing 30
// pixels out.
juce::Image softGlow (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (colour, (float) w * 0.4f, (float) h * 0.5f, colour.withAlpha (0.0f),
                                             (float) w * 0.9f, (float) h * 0.5f, true));
    // The ellipse stops 2 pixels short of each edge, so the picture's border stays fully
    // transparent.
    g.fillEllipse (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f);
    return image;
}

// Runs a scene through its ticks and paints, the way the content's timer does.
void play (VaelProcessor& processor, VaelUI::Hero& hero, juce::Component& painted, Scene scene, int ticks)
{
    // The scene is set up again on each call and its ticks restart at 0, but the view keeps its
    // own state. A second call therefore goes on with a view that has already run and painted.
    setUpScene (processor, scene);
    for (int tick = 0; tick < ticks; ++tick)
    {
        publish (processor, scene, tick);
        hero.update (1.0f / 30.0f);
        // Only the last four ticks paint, which keeps long scenes cheap: with 90 ticks those are
        // 86 to 89. Anything the view keeps between paints has then been through several before
        // the caller takes its picture.
        if (tick >= ticks - 4)
            painted.createComponentSnapshot (painted.getLocalBounds(), true, 1.0f);
    }
}
} // namespace

// Builds one frame twice, by the compositor and by juce::Graphics, from the same base, layers,
// clip, scale and offset. The layers must be added in the same order on both sides, as blending
// depends on it.
TEST (HeroCompositor, LayersMatchTheFrameworksOwnDrawing)
{
    const float scale = 0.9f;
    // The fractional offset puts layer edges between pixels, so the two sides must also agree on
    // how they round and sample.
    const juce::Point<float> offset (0.4f, 0.2f);
    auto base = softGlow (300, 200, juce::Colour (0xff203040));
    {
        // The frame holds only what is opaque: a backdrop under the glow.
        juce::Image opaque (juce::Image::ARGB, 300, 200, true);
        juce::Graphics g (opaque);
        g.fillAll (juce::Colour (0xff0a0c10));
        g.drawImageAt (base, 0, 0);
        // An Image is a handle to shared pixels, so this only points base at the new backdrop. It
        // has to follow the draw above, which still reads the old glow.
        base = opaque;
    }
    // 60 x 40 pixels shown over 240 x 160 design units, a fourfold stretch, so the interpolation
    // between its pixels really shows.
    const auto grid = softGlow (60, 40, juce::Colour (0xc0ff8040));
    const auto stars = softGlow (250, 160, juce::Colour (0x80ffffff));
    // The clip is in design units like the areas. At scale 0.9 with the offset it covers x 9.4 to
    // 279.4 and y 9.2 to 189.2 of the 300 x 200 frame, so a border of plain base is compared too.
    const juce::Rectangle<float> gridArea (20.0f, 30.0f, 240.0f, 160.0f), clip (10.0f, 10.0f, 300.0f, 200.0f);

    VaelUI::HeroCompositor compositor;
    compositor.prepare (300, 200, scale, offset);
    compositor.begin (base, clip);
    compositor.addNearest (stars, { 0.0f, 0.0f, 250.0f, 160.0f });
    compositor.addBilinear (grid, gridArea, gridArea);
    compositor.compose();

    // A deep copy, because drawing into a second handle would change the base itself.
    juce::Image expected = base.createCopy();
    {
        juce::Graphics g (expected);
        // Scale first, then offset, the offset being in frame pixels: design point (10, 10) lands
        // on (9.4, 9.2). The clip below is set after the transform so that it is read in design
        // units.
        g.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        g.reduceClipRegion (clip.toNearestInt());
        // Low quality is JUCE's nearest-pixel sampling and medium its bilinear one, so each layer
        // is drawn with the counterpart of the compositor call that added it.
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (stars, juce::AffineTransform::scale (250.0f / 250.0f));
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.drawImageTransformed (grid, juce::AffineTransform::scale (gridArea.getWidth() / 60.0f, gridArea.getHeight() / 40.0f)
                                          .translated (gridArea.getPosition()));
    }
    // Of 60000 pixels up to 300 may be further off than 2 steps, which leaves room for edges that
    // the two round differently.
    EXPECT_GE (shareAlike (compositor.getFrame(), expected, 2), 0.995);
}

TEST (HeroCompositor, KeptSkyFollowsTheStarsAndTheBase)
{
    // One compositor over paints that redraw the stars every other time and change the base once: against
    // a compositor made afresh for each paint, with a glow over the sky.
    const float scale = 1.6f;
    const juce::Point<float> offset (0.4f, 0.2f);
    // At this scale the star area reaches 304.4 x 208.2 and so spans the whole 304 x 208 frame,
    // while the clip leaves a margin around the sky.
    const juce::Rectangle<float> clip (4.0f, 4.0f, 180.0f, 120.0f), starsArea (0.0f, 0.0f, 190.0f, 130.0f);
    std::array<juce::Image, 2> bases;
    for (size_t i = 0; i < bases.size(); ++i)
    {
        bases[i] = juce::Image (juce::Image::ARGB, 304, 208, true);
        juce::Graphics (bases[i]).fillAll (juce::Colour (i == 0 ? 0xff0a0c10 : 0xff101418));
    }
    const auto glow = softGlow (50, 33, juce::Colour (0x40ff8040));
    juce::Image stars (juce::Image::ARGB, 190, 130, true);
    // Three columns to a chunk is the least that fits a row of 190 into one 64-bit word: the last
    // column, 189, is bit 63. A wider star picture needs wider chunks.
    constexpr int chunkWidth = 3;
    // One word per star row, each bit telling whether its chunk of columns holds any light.
    std::vector<uint64_t> chunks (130, 0);

    VaelUI::HeroCompositor kept;
    kept.prepare (304, 208, scale, offset);
    // A fixed seed gives the same stars on each run, so a failure can be repeated.
    juce::Random random (7);
    for (int paint = 0; paint < 8; ++paint)
    {
        const bool redraw = paint % 2 == 0;
        if (redraw)
        {
            stars.clear (stars.getBounds());
            // The masks are emptied together with the picture; bits left over would mark chunks
            // that no longer hold a star.
            std::fill (chunks.begin(), chunks.end(), 0);
            for (int i = 0; i < 12; ++i)
            {
                const int x = random.nextInt (190), y = random.nextInt (130);
                stars.setPixelAt (x, y, juce::Colour (0x90c0d0ff));
                // Column 100 sets bit 33. The one is widened to 64 bits first, as shifting a plain
                // int that far is undefined.
                chunks[(size_t) y] |= uint64_t (1) << (x / chunkWidth);
            }
        }
        // Stars are redrawn at paints 0, 2, 4 and 6, and the base changes at 5. That paint has a
        // new base under the stars of paint 4, so a sky renewed only with its stars would show the
        // old base.
        const auto& base = bases[paint < 5 ? 0 : 1]; // a new base must be picked up between redraws too

        // Made anew in each round, this one can carry nothing over and serves as the reference.
        // The kept one is prepared once, before the loop.
        VaelUI::HeroCompositor fresh;
        fresh.prepare (304, 208, scale, offset);
        for (auto* compositor : { &kept, &fresh })
        {
            compositor->begin (base, clip);
            compositor->addSky (stars, starsArea, chunks.data(), chunkWidth);
            compositor->addBilinear (glow, { 10.0f, 10.0f, 150.0f, 100.0f }, { 10.0f, 10.0f, 150.0f, 100.0f });
            compositor->compose();
        }
        // No tolerance here: both run the same code on the same input, so reusing a kept sky must
        // not change a single pixel.
        EXPECT_EQ (shareAlike (kept.getFrame(), fresh.getFrame(), 0), 1.0) << "paint " << paint;
    }
}

// Runs two views through the same scene, one set to the layered paint and one left on the default,
// and compares them inside a zoomed host. The layered picture is the reference.
TEST (HeroPicture, CompositedMatchesTheLayeredPaint)
{
    for (const auto scene : { Scene::moons, Scene::frozenPlay, Scene::bypass })
        for (const float zoom : { 0.9f, 1.0f, 1.6f })
        {
            // Each view has its own processor, so that neither run can disturb the state the other
            // one reads.
            auto processorA = makeProcessor(), processorB = makeProcessor();
            VaelUI::Hero layered (*processorA), composited (*processorB);
            layered.setLayeredPaint (true);
            ScaledHost hostA (layered, zoom), hostB (composited, zoom);
            play (*processorA, layered, hostA, scene, 90);
            play (*processorB, composited, hostB, scene, 90);

            const auto a = hostA.createComponentSnapshot (hostA.getLocalBounds(), true, 1.0f);
            const auto b = hostB.createComponentSnapshot (hostB.getLocalBounds(), true, 1.0f);
            const auto share = shareAlike (a, b, 4);
            EXPECT_GE (share, 0.995) << sceneName (scene) << " at zoom " << zoom;
            const auto name = juce::String (sceneName (scene)) + "-zoom" + juce::String (juce::roundToInt (zoom * 100));
            // Saved after a non-fatal check, so the pair is there to look at when the shares fall
            // short as well.
            savePicture (a, "hero-layered-" + name);
            savePicture (b, "hero-composited-" + name);
        }
}

TEST (HeroPicture, CachedTextsFollowWhatTheyShow)
{
    // The status texts and the bottom row are drawn again only when what they show changes: after a
    // program change and a switch, the composited picture still matches the layered one there.
    auto processorA = makeProcessor(), processorB = makeProcessor();
    VaelUI::Hero layered (*processorA), composited (*processorB);
    layered.setLayeredPaint (true);
    ScaledHost hostA (layered, 1.0f), hostB (composited, 1.0f);
    play (*processorA, layered, hostA, Scene::silent, 30);
    play (*processorB, composited, hostB, Scene::silent, 30);
    for (auto* processor : { processorA.get(), processorB.get() })
    {
        // Program, echo and freeze change on both processors after the views have painted, so
        // texts cached in the first run are out of date when the second begins.
        processor->setCurrentProgram (1);
        setPlain (*processor, "echoOn", 1.0f);
        setPlain (*processor, "freeze", 1.0f);
    }
    play (*processorA, layered, hostA, Scene::silent, 10);
    play (*processorB, composited, hostB, Scene::silent, 10);
    // Shows that the change got through to the view. Without it both pictures could agree simply
    // because nothing had changed.
    ASSERT_EQ (composited.statusTexts().caption, "FROZEN");

    const auto a = hostA.createComponentSnapshot (hostA.getLocalBounds(), true, 1.0f);
    const auto b = hostB.createComponentSnapshot (hostB.getLocalBounds(), true, 1.0f);
    const juce::Point<int> at (16, 58); // where the host holds the view
    // The areas are in the view's own coordinates and adding the point moves them into the host's:
    // (98, 150) becomes (114, 208). They are compared alone, since a stale text would be too few
    // pixels to count in the whole picture.
    for (const auto area : { juce::Rectangle<int> (98, 150, 230, 200), juce::Rectangle<int> (344, 490, 580, 32) })
        EXPECT_GE (shareAlike (a.getClippedImage (area + at), b.getClippedImage (area + at), 4), 0.995) << area.toString();
}

TEST (HeroPicture, EveryScenePictured)
{
    for (auto scene : { Scene::silent, Scene::loud, Scene::moons, Scene::massive, Scene::frozenPlay, Scene::bypass })
        for (const float scale : { 1.0f, 2.0f })
        {
            auto processor = makeProcessor();
            VaelUI::Hero hero (*processor);
            // The run paints at scale 1 in both cases, so for the x2 picture the view changes
            // scale just before it is taken.
            play (*processor, hero, hero, scene, 160);
            const auto picture = hero.createComponentSnapshot (hero.getLocalBounds(), true, scale);
            EXPECT_EQ (picture.getWidth(), juce::roundToInt (1268 * scale));
            savePicture (picture, juce::String ("hero-") + sceneName (scene) + "-x" + juce::String ((int) scale));
        }
}

namespace
{
// Pixels of two pictures that differ inside an area.
int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int changed = 0;
    // Only the part of the area within the first picture is counted; an area wholly outside gives
    // 0.
    area = area.getIntersection (a.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return changed;
}
} // namespace

TEST (HeroPicture, MoonTooltipFlipsToTheLeftNearTheRightEdge)
{
    struct Case
    {
        int moon;
        bool onTheLeft;
    };
    for (const auto& c : { Case { 0, false }, Case { 2, true } }) // ECHO and DEEP, each at phase 0
    {
        auto processor = makeProcessor();
        VaelUI::Hero hero (*processor);
        UiSnapshot s;
        (c.moon == 0 ? s.echoAmount : s.deepAmount) = 0.5f;
        (c.moon == 0 ? s.echoLevel : s.deepLevel) = 1.0f;
        // Three seconds in steps of 0.05, with the same snapshot stored again before each update.
        // The lock is held just for the copy and let go before the view updates.
        for (int i = 0; i < 60; ++i)
        {
            {
                const juce::SpinLock::ScopedLockType lock (processor->snapshotBusy);
                processor->snapshotSlot = s;
            }
            processor->lastBlockTime.store (juce::Time::getMillisecondCounterHiRes());
            hero.update (0.05f);
        }
        const auto moon = hero.getSimulation().moonGeometry (c.moon);
        // The moon's position is relative to the disc's centre at (634, 262), half the view's 1268
        // across, and is moved into view coordinates for the mouse.
        const juce::Point<float> p (634.0f + moon.x, 262.0f + moon.y);
        // How far the probes keep from the moon. With a radius of 20 it is 28, so they cover 42 to
        // 82 pixels to the right and to the left of the moon's centre, mirror images of each
        // other.
        const float d = 1.25f * moon.radius + 3.0f;

        // The mouse leaves first, so the plain picture has no tooltip. No update runs between the
        // two pictures, which leaves the hover as the only thing the test changes.
        hero.mouseExit (mouseAt (hero, { -10.0f, -10.0f }));
        const auto plain = hero.createComponentSnapshot (hero.getLocalBounds());
        hero.mouseMove (mouseAt (hero, p));
        ASSERT_EQ (hero.getHoveredMoon(), c.moon);
        const auto hovered = hero.createComponentSnapshot (hero.getLocalBounds());
        savePicture (hovered, "hero-tooltip-moon" + juce::String (c.moon));

        const auto right = juce::Rectangle<float> (p.x + d + 14.0f, p.y - 6.0f, 40.0f, 12.0f).toNearestInt();
        const auto left = juce::Rectangle<float> (p.x - d - 54.0f, p.y - 6.0f, 40.0f, 12.0f).toNearestInt();
        // A probe is about 40 x 12 pixels, and more than 100 changed ones count as the tooltip.
        // Both sides are checked, so a tooltip drawn on both or on neither fails too.
        EXPECT_EQ (changedPixels (plain, hovered, left) > 100, c.onTheLeft) << "moon " << c.moon;
        EXPECT_EQ (changedPixels (plain, hovered, right) > 100, ! c.onTheLeft) << "moon " << c.moon;
    }
}

TEST (HeroPicture, StarsKeepClearOfTheTexts)
{
    auto processor = makeProcessor();
    VaelUI::Hero hero (*processor);
    play (*processor, hero, hero, Scene::loud, 30);
    const auto& sky = hero.getStarImage();
    // The areas below are in design units and are compared with star pixels directly, which holds
    // only while the star picture is 1268 wide, one pixel to a unit.
    ASSERT_EQ (sky.getWidth(), 1268);

    // The status texts, the sample strip, the meters and the bottom row, less the reach of a halo.
    const juce::Rectangle<int> clear[] { { 84, 140, 258, 220 }, { 88, 342, 310, 120 }, { 1268 - 268, 130, 170, 270 },
                                         { 336, 530 - 48, 596, 48 } };
    int litOutside = 0;
    for (int y = 0; y < sky.getHeight(); ++y)
        for (int x = 0; x < sky.getWidth(); ++x)
        {
            const bool lit = sky.getPixelAt (x, y).getAlpha() > 0;
            bool inside = false;
            for (const auto& r : clear)
                inside = inside || r.reduced (8).contains (x, y);
            // Each area is first drawn in by 8 on every side, so the first one is tested from x 92
            // to 334 and y 148 to 352; light in the margin counts as outside.
            if (inside)
                EXPECT_FALSE (lit) << "light at " << x << ", " << y;
            else
                litOutside += lit ? 1 : 0;
            // One stray light is enough to fail; going on would report every lit pixel of an area
            // one by one.
            if (inside && lit)
                return;
        }
    // An empty sky would pass the checks above, so there must also be plenty of light elsewhere.
    EXPECT_GT (litOutside, 2000);
}

TEST (HeroPicture, MovingToADenserScreenRebuildsTheCachedPicturesThere)
{
    // One view painted at scale 1 first, one only ever at scale 2: at scale 2 they must look alike, down to
    // the cached panel with its "VAEL" label, which a stretched scale-1 cache would show blocky.
    auto processorA = makeProcessor(), processorB = makeProcessor();
    VaelUI::Hero moved (*processorA), born (*processorB);
    for (auto* processor : { processorA.get(), processorB.get() })
        setUpScene (*processor, Scene::silent);
    // Both views get the same snapshots and updates and neither paints yet, so the single scale 1
    // paint that follows is all that sets them apart.
    for (int tick = 0; tick < 30; ++tick)
    {
        publish (*processorA, Scene::silent, tick);
        moved.update (1.0f / 30.0f);
        publish (*processorB, Scene::silent, tick);
        born.update (1.0f / 30.0f);
    }
    moved.createComponentSnapshot (moved.getLocalBounds(), true, 1.0f);
    const auto a = moved.createComponentSnapshot (moved.getLocalBounds(), true, 2.0f);
    const auto b = born.createComponentSnapshot (born.getLocalBounds(), true, 2.0f);
    // The top 40 design units are checked on their own. In the whole picture of 2536 x 1080 the
    // 0.001 allowed is some 2700 pixels, enough to hide a blocky label; in this strip it is about
    // 200.
    const juce::Rectangle<int> top (0, 0, a.getWidth(), 80);
    EXPECT_GE (shareAlike (a.getClippedImage (top), b.getClippedImage (top), 2), 0.999);
    EXPECT_GE (shareAlike (a, b, 2), 0.999);
}

TEST (HeroPicture, ChordsTakeTheCirclesOffTheNoteCells)
{
    EXPECT_GT (ringPixelsChangedByChords(), 500);
}

TEST (HeroPicture, TheRimAndItsRoundedCornersMatchTheLayeredPaint)
{
    // The composited paint sends the frame out only where the panel is opaque and lays the rim, with its
    // rounded corners, from the panel's own picture: the band along the edges must look as the literal
    // paint draws it, transparent corners and all.
    for (const float zoom : { 0.9f, 1.0f, 1.6f })
    {
        auto processorA = makeProcessor(), processorB = makeProcessor();
        VaelUI::Hero layered (*processorA), composited (*processorB);
        layered.setLayeredPaint (true);
        ScaledHost hostA (layered, zoom), hostB (composited, zoom);
        play (*processorA, layered, hostA, Scene::silent, 10);
        play (*processorB, composited, hostB, Scene::silent, 10);
        const auto a = hostA.createComponentSnapshot (hostA.getLocalBounds(), true, 1.0f);
        const auto b = hostB.createComponentSnapshot (hostB.getLocalBounds(), true, 1.0f);

        // Where the host shows the view, in zoomed pixels. The position and size have to match the
        // host's layout, or the band below would miss the rim.
        const auto hero = juce::Rectangle<float> (16.0f, 58.0f, 1268.0f, 540.0f) * zoom;
        const auto outer = hero.expanded (2.0f).getSmallestIntegerContainer();
        // Together with the outer rectangle this leaves a thin frame: at zoom 1 it is 14 pixels
        // wide, 2 outside the view's edge and 12 inside.
        const auto inner = hero.reduced (12.0f * zoom).getSmallestIntegerContainer();
        juce::RectangleList<int> band (outer);
        band.subtract (inner);
        // The subtraction leaves separate strips, and each must pass alone, so a fault along one
        // short side is not averaged away by the long ones.
        for (const auto& part : band)
            EXPECT_GE (shareAlike (a.getClippedImage (part), b.getClippedImage (part), 4), 0.999)
                << part.toString() << " at zoom " << zoom;

        // The corners' outermost pixels show what lies behind the view.
        for (const auto corner : { hero.getTopLeft(), hero.getTopRight().translated (-1.0f, 0.0f),
                                   hero.getBottomLeft().translated (0.0f, -1.0f), hero.getBottomRight().translated (-1.0f, -1.0f) })
        {
            // Right and bottom edges are exclusive, hence the step back by one above: at zoom 1
            // the view ends at 1284 and its last column is 1283.
            const auto p = corner.toInt();
            EXPECT_NEAR (a.getPixelAt (p.x, p.y).getAlpha(), b.getPixelAt (p.x, p.y).getAlpha(), 4) << p.toString();
            // Agreement alone would also hold if both paints filled the corner, so the composited
            // one must be less than half opaque there.
            EXPECT_LT (b.getPixelAt (p.x, p.y).getAlpha(), 128) << p.toString() << " at zoom " << zoom;
        }
    }
}
