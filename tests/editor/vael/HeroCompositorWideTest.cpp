// The compositor's 256-bit loops against its 128-bit ones: the same bytes in every scene and zoom, and
// over runs of every length and alignment.
#include "HeroTest.h"
#include "SamePixels.h"

#include "editor/vael/HeroCompositor.h"
#include "editor/vael/WideVectors.h"

#include <gtest/gtest.h>

using namespace hero_testing;
using testing_support::wideLoopsAvailable;
using testing_support::WideLoops;

namespace
{
// Premultiplied pixels of every alpha, with dark stretches of many lengths between them.
juce::Image speckled (int w, int h, int seed)
{
    // The image starts cleared because the loop skips pixels instead of writing them: whatever it
    // skips has to read as zero.
    juce::Image image (juce::Image::ARGB, w, h, true);
    // Seeded, so the narrow and the wide run each build the same pixels from the same arguments.
    juce::Random random (seed);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*> (pixels.getLinePointer (y));
        for (int x = 0; x < w; ++x)
        {
            // Row y falls into blocks 3 + y % 9 pixels wide, and every third block stays dark: in
            // row 0 that is x 0 to 2, 9 to 11 and so on. About a quarter of the remaining pixels
            // are dropped too.
            if ((x / (3 + y % 9) + y) % 3 == 0 || random.nextInt (100) < 25)
                continue;
            const auto alpha = (uint32_t) random.nextInt (256);
            // No channel may exceed alpha in a premultiplied pixel, hence the draw from 0 to
            // alpha. The + 1 also keeps the bound above zero when alpha is 0.
            auto channel = [&] { return (uint32_t) random.nextInt ((int) alpha + 1); };
            row[x] = (alpha << 24) | (channel() << 16) | (channel() << 8) | channel();
        }
    }
    return image;
}

// Two lone lit pixels a row, at places that move from row to row and with the shift.
juce::Image lonePixels (int w, int h, int shift)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*> (pixels.getLinePointer (y));
        // With w 10 and shift 1, row 0 lights x 1 here and x 7 below. At w 1 both writes land on
        // the same pixel and the second one stays.
        row[(y + shift) % w] = 0xc0a08060u;
        row[w - 1 - (y + 2 * shift) % w] = 0x80604020u;
    }
    return image;
}

// An opaque base of one colour on every other row and stripes 20 pixels wide, shifted from row to row,
// between them: wide enough, it is read as runs.
juce::Image stripedBase (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*> (pixels.getLinePointer (y))[x] =
                0xff000000u | (uint32_t) (y % 2 == 0 ? 0x202830 : ((x + 3 * y) / 20) * 0x0b1d2f);
    return image;
}

// The flag travels with the frame so the test can tell that bases read as runs were really
// covered.
struct Composed
{
    juce::Image frame;
    bool baseAsRuns = false;
};

// Every kind of layer over a frame of the given width, its areas moved by shift frame pixels.
Composed composeEverything (bool wide, int width, int shift, float scale)
{
    // Set before the compositor is built, so that every step below runs under one setting. It
    // stays in force after the return.
    VaelUI::setWideVectorsAllowed (wide);
    constexpr int height = 10;
    VaelUI::HeroCompositor compositor;
    compositor.prepare (width, height, scale, { 0.0f, 0.0f });
    const auto base = stripedBase (width, height);
    // Areas are given in view units, so frame pixels are divided by the scale: at 1.6, a width of
    // 32 is 20 units and a shift of 4 is 2.5.
    const float w = (float) width / scale, h = (float) height / scale, s = (float) shift / scale;
    const juce::Rectangle<float> whole (0.0f, 0.0f, w, h);
    compositor.begin (base, whole);

    const auto stars = speckled (juce::jmax (1, width / 2), height, 1);
    compositor.addSky (stars, whole, nullptr, 0);
    // This has to stay the first layer after the sky: only the bottom one can be blended straight
    // from the sky's rows, which the last argument asks for.
    compositor.addBilinear (speckled (juce::jmax (1, width / 3), 4, 2), whole.withTrimmedLeft (s), whole, nullptr, 0, true);
    compositor.addBilinear (speckled (juce::jmax (1, width / 2), 5, 3), { s, 0.0f, w - s, h }, whole.withTrimmedRight (s));

    // Without regions a layer is worked only between the lit pixels at the ends of its rows, so
    // these lone pixels move both ends of that span.
    compositor.addBilinear (lonePixels (width, height, shift), whole, whole);

    const auto banded = speckled (juce::jmax (2, width / 2), 6, 4);
    std::vector<juce::Rectangle<int>> regions;
    // All three bands stop one column short of the right edge, and the middle one also starts a
    // column late. The minimum width of 2 above keeps that band's width from going negative: 2 - 1
    // - 1 = 0.
    for (int band = 0; band < 3; ++band)
        regions.push_back ({ band % 2, 2 * band, banded.getWidth() - 1 - band % 2, 2 });
    compositor.addBilinear (banded, { 0.5f * s, 0.0f, w, h }, whole, &regions, 2);

    const auto sharp = speckled (width, height, 5);
    compositor.addFrameImage (sharp, { shift % 5, 0 }, sharp.getBounds().withTrimmedRight (shift));
    VaelUI::HeroCompositor::LitRuns lit;
    VaelUI::HeroCompositor::findLitRuns (sharp, lit);
    // Hangs off the frame by shift columns on the left and by one row at the bottom.
    compositor.addFrameImage (sharp, { -shift, 1 }, sharp.getBounds(), &lit);
    compositor.compose();

    // Comes after compose() because it works on the finished frame. Once shift reaches half the
    // width, no columns are left: width 5 and shift 3 give -1, which both loops must treat alike.
    compositor.veil ({ shift, 1, width - 2 * shift, 4 }, juce::Colour (0x99102030));
    const auto over = speckled (juce::jmax (1, width - shift), height, 6);
    VaelUI::HeroCompositor::LitRuns overLit;
    VaelUI::HeroCompositor::findLitRuns (over, overLit);
    compositor.blendOnto (over, { shift, 0 }, overLit, 1);
    // A juce::Image shares its pixels when copied, so createCopy() detaches the frame from the
    // compositor.
    return { compositor.getFrame().createCopy(), compositor.readsBaseAsRuns() };
}
} // namespace

TEST (HeroCompositorWide, RunsOfEveryLengthAndAlignmentGiveTheSameBytes)
{
    // Without the wide loops both runs would take the same path and the comparison would prove
    // nothing.
    if (! wideLoopsAvailable())
        GTEST_SKIP() << "this processor runs the narrow loops only";
    const WideLoops restored (true);
    int basesAsRuns = 0;
    // A 256-bit vector holds 8 pixels, so shifts 0 to 7 try each offset within one, and widths up
    // to 47 leave every remainder from 0 to 7 after the full vectors.
    for (const float scale : { 0.9f, 1.0f, 1.6f })
        for (int width = 1; width <= 47; ++width)
            for (int shift = 0; shift < 8 && shift < width; ++shift)
            {
                const auto narrow = composeEverything (false, width, shift, scale);
                const auto wide = composeEverything (true, width, shift, scale);
                ASSERT_EQ (testing_support::firstRowApart (narrow.frame, wide.frame), -1) << "width " << width << ", shift " << shift << ", scale " << scale;
                basesAsRuns += wide.baseAsRuns ? 1 : 0;
            }
    EXPECT_GT (basesAsRuns, 50); // the wider bases went in as runs

    // The image helpers over areas of every width and alignment.
    const auto lower = speckled (48, 6, 7), upper = speckled (48, 6, 8);
    // x + width is at most 7 + 40 = 47, which stays inside the 48-pixel images.
    for (int x = 0; x < 8; ++x)
        for (int width = 1; width <= 40; ++width)
            for (const int opacity : { 0, 77, 256 })
            {
                juce::Image copies[2], stacks[2];
                for (const bool wide : { false, true })
                {
                    VaelUI::setWideVectorsAllowed (wide);
                    // A fresh, cleared target each time: a write outside the copied area, such as
                    // in row 0 or 5, shows up as a difference.
                    copies[wide] = juce::Image (juce::Image::ARGB, 48, 6, true);
                    VaelUI::HeroCompositor::copyWithOpacity (upper, copies[wide], { x, 1, width, 4 }, opacity);
                    VaelUI::HeroCompositor::stackImages (lower.getClippedImage ({ x, 0, width, 6 }).createCopy(),
                                                         upper.getClippedImage ({ x, 0, width, 6 }).createCopy(), stacks[wide]);
                }
                ASSERT_EQ (testing_support::firstRowApart (copies[0], copies[1]), -1) << x << " " << width << " " << opacity;
                ASSERT_EQ (testing_support::firstRowApart (stacks[0], stacks[1]), -1) << x << " " << width;
            }
}

TEST (HeroCompositorWide, EverySceneIsTheSameThroughBothWidths)
{
    if (! wideLoopsAvailable())
        GTEST_SKIP() << "this processor runs the narrow loops only";
    for (const auto scene : { Scene::loud, Scene::moons, Scene::massive, Scene::frozenPlay, Scene::bypass })
        for (const float zoom : { 0.9f, 1.0f, 1.6f })
            drawThroughBothWidths (scene, zoom, 90, 4, [&] (auto&, auto&, const juce::Image& a, const juce::Image& b, int tick) {
                // A failed ASSERT leaves only this lambda, so the loops over scenes and zooms
                // carry on.
                ASSERT_EQ (testing_support::firstRowApart (a, b), -1) << sceneName (scene) << " at zoom " << zoom << ", tick " << tick;
            });
}
