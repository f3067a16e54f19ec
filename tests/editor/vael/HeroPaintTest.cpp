// What the vael view's paint shows, by value and by pixels: the meters' decibel scale, the peak holds'
// rise and fall, the BYPASSED veil over everything (the sample strip too), the freeze wave from the
// click point, and the key line's text.
#include "HeroTest.h"

#include "editor/controls/Drawing.h"
#include "editor/controls/KeyNaming.h"

#include <gtest/gtest.h>

using namespace hero_testing;

namespace
{
constexpr float kTick = 1.0f / 30.0f;
constexpr float kMeterTop = 140.0f, kMeterLength = 210.0f;

struct View
{
    View() { setUpScene (*processor, Scene::silent); }

    // A tick of silence with these meter levels, then a paint at scale 1 (design pixels).
    juce::Image frame (float inLevel = 0.0f, float outLevel = 0.0f, float dt = kTick)
    {
        publish (*processor, Scene::silent, tick++);
        processor->inputLevel.store (inLevel);
        processor->outputLevel.store (outLevel);
        hero.update (dt);
        return hero.createComponentSnapshot (hero.getLocalBounds(), true, 1.0f);
    }

    std::unique_ptr<VaelProcessor> processor = makeProcessor();
    VaelUI::Hero hero { *processor };
    int tick = 0;
};

float meterX (int meter) { return (float) VaelUI::Hero::kWidth - 232.0f + 48.0f * (float) meter; }

bool lit (juce::Colour c) { return c.getGreen() > 150; }

// The first row from the meter's top down that holds the bar or a peak line, or -1.
int topLitRow (const juce::Image& picture, int meter, int from = 130)
{
    const int x = (int) meterX (meter);
    for (int y = from; y < 352; ++y)
        if (lit (picture.getPixelAt (x, y)))
            return y;
    return -1;
}

int channelSum (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); }
} // namespace

TEST (HeroPaint, MetersMapSixtyDecibelsOntoTheirLength)
{
    struct Case
    {
        float level;
        float shown; // 0..1 of the meter, -1 for nothing drawn
    };
    const Case cases[] = {
        { 1.0f, 1.0f },       // 0 dB: full
        { 2.0f, 1.0f },       // above full scale: full, no further
        { 0.501187f, 0.9f },  // -6 dB
        { 0.0316228f, 0.5f }, // -30 dB
        { 0.00199526f, 0.1f }, // -54 dB
        { 0.001f, -1.0f },    // -60 dB: the bottom
        { 0.0f, -1.0f },      // nothing at all: -100 dB, below the bottom
    };
    const int n = (int) std::size (cases);
    for (int i = 0; i < n; ++i)
    {
        // IN and OUT each follow their own level.
        const auto& in = cases[i];
        const auto& out = cases[(i + 2) % n];
        View view;
        view.frame();
        const auto picture = view.frame (in.level, out.level);
        for (const auto& [meter, c] : { std::pair<int, Case> { 0, in }, { 1, out } })
        {
            const int top = topLitRow (picture, meter);
            if (c.shown < 0.0f)
            {
                EXPECT_EQ (top, -1) << "meter " << meter << " level " << c.level;
                continue;
            }
            EXPECT_NEAR (top, kMeterTop + kMeterLength * (1.0f - c.shown), 1.0f) << "meter " << meter << " level " << c.level;
            EXPECT_TRUE (lit (picture.getPixelAt ((int) meterX (meter), 348))) << "the bar reaches the bottom";
        }
    }
}

TEST (HeroPaint, PeakHoldsRiseAtOnceHoldOneAndAHalfSecondsThenFallHalfAMeterASecond)
{
    View view;
    view.frame();
    view.frame (0.501187f); // -6 dB
    EXPECT_NEAR (view.hero.getPeakHolds()[0].level, 0.9f, 0.001f);
    EXPECT_EQ (view.hero.getPeakHolds()[1].level, 0.0f); // nothing out: OUT holds nothing

    // The input stops: the bar is gone, the peak line stays where it was.
    const float dt = 0.05f;
    juce::Image picture;
    for (int i = 0; i < 28; ++i) // 1.4 s
        picture = view.frame (0.0f, 0.0f, dt);
    EXPECT_NEAR (view.hero.getPeakHolds()[0].level, 0.9f, 0.001f);
    const int holdRow = juce::roundToInt (kMeterTop + kMeterLength * 0.1f);
    EXPECT_NEAR (topLitRow (picture, 0), holdRow, 1);
    EXPECT_EQ (topLitRow (picture, 0, holdRow + 3), -1) << "only the line, no bar";

    // Past 1.5 s it falls by half the meter a second.
    for (int i = 0; i < 22; ++i) // to 2.5 s
        picture = view.frame (0.0f, 0.0f, dt);
    EXPECT_NEAR (view.hero.getPeakHolds()[0].level, 0.4f, 0.03f);
    EXPECT_NEAR (topLitRow (picture, 0), kMeterTop + kMeterLength * 0.6f, 7.0f);
    for (int i = 0; i < 20; ++i)
        view.frame (0.0f, 0.0f, dt);
    EXPECT_EQ (view.hero.getPeakHolds()[0].level, 0.0f) << "down to the bottom, not below";

    // A new peak lifts it at once; at full scale the line turns red.
    picture = view.frame (1.0f, 0.0f, dt);
    EXPECT_EQ (view.hero.getPeakHolds()[0].level, 1.0f);
    EXPECT_EQ (view.hero.getPeakHolds()[0].age, 0.0f);
    const auto line = picture.getPixelAt ((int) meterX (0) + 2, (int) kMeterTop); // beside the bar: the line alone
    EXPECT_GT (line.getRed(), line.getGreen() + 40) << line.toDisplayString (true).toStdString();
}

TEST (HeroPaint, TheBypassVeilDimsTheWholeViewTheSampleStripToo)
{
    View plain, bypassed;
    bypassed.processor->getBypassParameter()->setValueNotifyingHost (1.0f);
    juce::Image a, b;
    for (int i = 0; i < 60; ++i) // 2 s: the veil has all but settled
    {
        a = plain.frame();
        b = bypassed.frame();
    }
    const float alpha = (float) juce::roundToInt (0.6f * bypassed.hero.getBypassVeil() * 255.0f) / 255.0f;
    ASSERT_GT (alpha, 0.59f);
    const auto veil = VaelUI::Colours::veil;

    const auto content = VaelUI::Hero::contentArea ((float) VaelUI::Hero::kWidth, (float) VaelUI::Hero::kHeight)
                             .reduced (3.0f).toNearestInt();
    const juce::Rectangle<int> words (534 - 2, 255 - 2, 204, 18);
    const auto strip = bypassed.hero.getSampleStrip().getBounds();
    int wrong = 0, wrongInStrip = 0, warm = 0;
    for (int y = content.getY(); y < content.getBottom(); ++y)
        for (int x = content.getX(); x < content.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (words.contains (x, y))
            {
                warm += q.getRed() > 150 && q.getRed() > q.getBlue() + 60 ? 1 : 0;
                continue;
            }
            // The plain view's pixel under the veil (give or take what two 8-bit blends round off).
            const auto veiled = [alpha] (juce::uint8 pixel, juce::uint8 colour)
            { return (float) colour * alpha + (float) pixel * (1.0f - alpha); };
            const bool near = std::abs (veiled (p.getRed(), veil.getRed()) - (float) q.getRed()) <= 3.0f
                              && std::abs (veiled (p.getGreen(), veil.getGreen()) - (float) q.getGreen()) <= 3.0f
                              && std::abs (veiled (p.getBlue(), veil.getBlue()) - (float) q.getBlue()) <= 3.0f;
            wrong += near ? 0 : 1;
            wrongInStrip += ! near && strip.contains (x, y) ? 1 : 0;
        }
    EXPECT_EQ (wrongInStrip, 0) << "the sample strip dims with the rest";
    EXPECT_EQ (wrong, 0);
    EXPECT_GT (warm, 40) << "BYPASSED is written on the veil";

    // Above the content area (the key line) nothing is veiled.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < VaelUI::Hero::kWidth; ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << ", " << y;
}

TEST (HeroPaint, TheFreezeWaveRunsOutFromTheClickPoint)
{
    // Two views alike but for where the vael was clicked: each wave lights the ring around its own
    // click point, and where neither wave has reached they are the same.
    const juce::Point<float> left (514.0f, 262.0f), right (754.0f, 262.0f);
    View a, b;
    for (int i = 0; i < 10; ++i)
    {
        a.frame();
        b.frame();
    }
    for (auto [view, point] : { std::pair<View*, juce::Point<float>> { &a, left }, { &b, right } })
    {
        view->hero.mouseDown (mouseAt (view->hero, point));
        view->hero.mouseUp (mouseAt (view->hero, point));
        ASSERT_EQ (plainOf (*view->processor, "freeze"), 1.0f);
    }
    juce::Image pa, pb;
    for (int i = 0; i < 5; ++i)
    {
        pa = a.frame();
        pb = b.frame();
    }
    EXPECT_EQ (a.hero.getWaveOrigin(), left);
    EXPECT_EQ (b.hero.getWaveOrigin(), right);
    const float g = a.hero.getWaveTime() / 1.1f;
    ASSERT_GT (g, 0.1f);
    ASSERT_LT (g, 0.2f);
    const float z = (1.0f - std::pow (1.0f - g, 2.2f)) * 412.0f;

    // On each wave's brightest ring (0.78 of its radius), straight above its click point.
    const auto ringA = (left + juce::Point<float> (0.0f, -0.78f * z)).toInt();
    const auto ringB = (right + juce::Point<float> (0.0f, -0.78f * z)).toInt();
    ASSERT_GT (ringA.getDistanceFrom (right.toInt()), juce::roundToInt (z) + 2);
    EXPECT_GT (channelSum (pa.getPixelAt (ringA.x, ringA.y)), channelSum (pb.getPixelAt (ringA.x, ringA.y)) + 15);
    EXPECT_GT (channelSum (pb.getPixelAt (ringB.x, ringB.y)), channelSum (pa.getPixelAt (ringB.x, ringB.y)) + 15);
    // Inside the disc, beyond both waves' reach.
    for (const juce::Point<int> p : { juce::Point<int> (634, 420), juce::Point<int> (634, 110) })
    {
        ASSERT_GT (p.toFloat().getDistanceFrom (left), z + 2.0f);
        EXPECT_EQ (pa.getPixelAt (p.x, p.y), pb.getPixelAt (p.x, p.y)) << p.toString();
    }
}

TEST (HeroPaint, TheKeyLineNamesListeningTheChordPlayedOrTheKey)
{
    struct Case
    {
        const char* what;
        bool keyAuto;
        std::function<void (UiSnapshot&)> change;
        juce::String name;
    };
    const Case cases[] = {
        { "listening", true, [] (UiSnapshot& s) { s.keyKnown = false; }, "LISTENING" },
        { "a key found", true, [] (UiSnapshot& s) { s.keyKnown = true; s.root = 2; s.scale = 2; }, VaelUI::keyName (2, 2) },
        { "a chord", false, [] (UiSnapshot& s) { s.chords = true; s.chordMask = 0b10010001; }, "C MAJOR / E" },
        { "the key set by hand", false, [] (UiSnapshot&) {}, VaelUI::keyName (3, 7) },
    };
    for (const auto& c : cases)
    {
        View view;
        setPlain (*view.processor, "keyAuto", c.keyAuto ? 1.0f : 0.0f);
        setPlain (*view.processor, "keyRoot", 3.0f);
        setPlain (*view.processor, "keyScale", 7.0f);
        view.processor->lowestHeldPitchClass = 4;
        publish (*view.processor, Scene::silent, 0);
        {
            const juce::SpinLock::ScopedLockType lock (view.processor->snapshotBusy);
            c.change (view.processor->snapshotSlot);
        }
        view.hero.update (kTick);
        const auto picture = view.hero.createComponentSnapshot (view.hero.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (view.hero.keyLineName(), c.name) << c.what;

        // Drawn right-aligned: its first lit pixel lies where a text of that width begins.
        const juce::String whole = "KEY   " + c.name;
        const float width = VaelUI::labelFont (8.5f).getStringWidthFloat (whole);
        const int right = VaelUI::Hero::kWidth - 16;
        int first = -1;
        for (int x = right - 416; x < right + 2 && first < 0; ++x)
            for (int y = 9; y < 29; ++y)
                if (channelSum (picture.getPixelAt (x, y)) > 160)
                {
                    first = x;
                    break;
                }
        EXPECT_NEAR (first, (float) right - width, 4.0f) << c.what;
    }
}

TEST (HeroPaint, TheSkysGradientIsDitheredOutOfItsStepsAndStillReadAsRuns)
{
    // A gradient of the sky's few 8-bit steps over a long strip: drawn by the framework each stretch of
    // columns sits on one step, off the true gradient by up to half a step; dithered, the stretches
    // follow the gradient on average.
    constexpr int w = 400, h = 128;
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) w, (float) h);
    const juce::Point<float> centre (0.0f, (float) h / 2.0f);
    const float radius = (float) w;
    const auto from = VaelUI::Colours::heroSkyCentre, to = VaelUI::Colours::heroSkyEdge;
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setGradientFill (juce::ColourGradient (from, centre, to, centre.translated (radius, 0.0f), true));
        g.fillRect (area);
    }
    const auto framework = image.createCopy();
    VaelUI::heroPaint::ditherRadialGradient (image, 1.0f, area, 5.0f, centre, radius, from, to);

    // Per block of 8 columns over the rows clear of the corners: the mean green against the exact one.
    const auto deviation = [&] (const juce::Image& picture)
    {
        double squares = 0.0;
        int blocks = 0;
        for (int x0 = 8; x0 + 8 <= w - 8; x0 += 8, ++blocks)
        {
            double shown = 0.0, exact = 0.0;
            for (int y = 8; y < h - 8; ++y)
                for (int x = x0; x < x0 + 8; ++x)
                {
                    const auto p = picture.getPixelAt (x, y);
                    EXPECT_EQ (p.getAlpha(), 255);
                    shown += p.getGreen();
                    const float t = juce::jmin (1.0f, juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre) / radius);
                    exact += (from.getFloatGreen() + (to.getFloatGreen() - from.getFloatGreen()) * t) * 255.0f;
                }
            squares += std::pow ((shown - exact) / (8.0 * (h - 16)), 2.0);
        }
        return std::sqrt (squares / blocks);
    };
    EXPECT_GT (deviation (framework), 0.2) << "the fixture shows the steps";
    EXPECT_LT (deviation (image), 0.1);

    // Around the corners the framework's pixels stay.
    EXPECT_EQ (image.getPixelAt (1, 1), framework.getPixelAt (1, 1));
    EXPECT_EQ (image.getPixelAt (w - 2, h - 2), framework.getPixelAt (w - 2, h - 2));

    // The view's compositor still reads such a base as runs of one colour, which costs it nothing.
    VaelUI::HeroCompositor compositor;
    compositor.prepare (w, h, 1.0f, {});
    compositor.begin (image, area);
    EXPECT_TRUE (compositor.readsBaseAsRuns());
}
