// The echo moon: tempo-synced repeat positions, the Unwind taps, resuming without replay, pulses.
#include "EchoMoon.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_support;

namespace
{
// The first sample after the dry impulse at which the output is not exactly zero.
size_t firstReturn (const StereoSignal& s)
{
    for (size_t i = 1; i < s.size(); ++i)
        if (s.left[i] != 0.0f || s.right[i] != 0.0f)
            return i;
    return 0;
}
} // namespace

TEST (EchoMoon, AnImpulseComesBackFirstAtTheNoteLengthOfTheTempo)
{
    struct Case { double bpm; int timeIndex; double barQuarters; size_t expected; };
    const Case cases[] = {
        { 120.0, 3, 4.0, 24000 },  // 1/4
        { 120.0, 2, 4.0, 18000 },  // 1/8 dotted
        { 120.0, 4, 4.0, 36000 },  // 1/4 dotted: 0.75 s
        { 120.0, 0, 4.0, 6000 },   // 1/16
        { 120.0, 6, 3.0, 72000 },  // a bar of 3/4: 1.5 s
        { 20.0, 3, 4.0, 96000 },   // tempo held at 30 bpm
        { 400.0, 3, 4.0, 9600 },   // tempo held at 300 bpm
        { 30.0, 6, 4.0, 384000 },  // 8 s at most
    };
    for (const auto& c : cases)
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.mix = 0.0f;
        p.echo = 1.0f;
        p.echoTime = c.timeIndex;
        p.bpm = c.bpm;
        p.barLength = c.barQuarters;
        StereoSignal signal (c.expected + 100);
        signal.left[0] = signal.right[0] = 1.0f;
        renderInBlocks (*engine, signal, p);
        EXPECT_EQ (firstReturn (signal), c.expected) << "bpm " << c.bpm << " index " << c.timeIndex;
    }
}

TEST (EchoMoon, UnwindTapsStartAnEighthBeatApartAndWiden)
{
    EchoMoon echo;
    echo.prepare (48000.0f);
    echo.setParameters (1.0f, EchoMoon::kUnwindIndex, 120.0, 4.0);
    ASSERT_EQ (echo.getTapCount(), 12);
    EXPECT_FLOAT_EQ (echo.getTapTime (0), 3000.0f); // 62.5 ms
    for (int i = 1; i < echo.getTapCount(); ++i)
    {
        const float gap = echo.getTapTime (i) - echo.getTapTime (i - 1);
        const float previous = i == 1 ? echo.getTapTime (0) : echo.getTapTime (i - 1) - echo.getTapTime (i - 2);
        EXPECT_NEAR (gap / previous, 1.22f, 1e-4f);
    }
    EXPECT_LE (echo.getTapTime (11), 4.0f * 48000.0f);

    // At 30 bpm the taps are four times as far apart and only those within 4 s remain.
    echo.setParameters (1.0f, EchoMoon::kUnwindIndex, 30.0, 4.0);
    EXPECT_LT (echo.getTapCount(), 12);
    EXPECT_LE (echo.getTapTime (echo.getTapCount() - 1), 4.0f * 48000.0f);

    // In Unwind the first thing heard of an impulse is the first smear tap, not a delay repeat.
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 0.0f;
    p.echo = 1.0f;
    p.echoTime = EchoMoon::kUnwindIndex;
    StereoSignal signal (30000);
    signal.left[0] = signal.right[0] = 1.0f;
    renderInBlocks (*engine, signal, p);
    // The smear reads after the present sample was written, so the first tap lands one sample early.
    EXPECT_EQ (firstReturn (signal), 2999u);
}

TEST (EchoMoon, FeedbackFollowsTheAmount)
{
    EchoMoon echo;
    echo.prepare (48000.0f);
    for (float amount : { 0.0f, 0.5f, 1.0f })
    {
        echo.setParameters (amount, 3, 120.0, 4.0);
        EXPECT_FLOAT_EQ (echo.getFeedback(), 0.18f + 0.55f * amount);
    }
}

TEST (EchoMoon, SwitchedBackOnItDoesNotReplayWhatItHeldBefore)
{
    for (int timeIndex : { 3, EchoMoon::kUnwindIndex })
    {
        EchoMoon echo;
        echo.prepare (48000.0f);
        uint32_t seed = 11u;
        float left = 0.0f, right = 0.0f;
        echo.setParameters (1.0f, timeIndex, 120.0, 4.0);
        for (int i = 0; i < 48000; ++i)
            echo.process (0.8f * (2.0f * vael::nextRandom (seed) - 1.0f), left, right);

        // Off until it has rung out and rests.
        echo.setParameters (0.0f, timeIndex, 120.0, 4.0);
        for (int i = 0; i < 10 * 48000; ++i)
            echo.process (0.0f, left, right);

        // On again with a longer time, so the delay sweeps through everything the ring still holds.
        echo.setParameters (1.0f, 6, 30.0, 4.0);
        for (int i = 0; i < 9 * 48000; ++i)
        {
            float l = 0.0f, r = 0.0f;
            echo.process (0.0f, l, r);
            ASSERT_EQ (l, 0.0f) << "index " << timeIndex << " sample " << i;
            ASSERT_EQ (r, 0.0f) << "index " << timeIndex << " sample " << i;
        }
    }
}

TEST (EchoMoon, EchoBurstsASecondApartCountOnePulseEach)
{
    // From a fresh count, and from the largest one, where years of pulses wrap it back to 0.
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    for (int32_t start : { 0, kLargest })
    {
        EchoMoon echo;
        echo.prepare (48000.0f);
        echo.pulses = start;
        echo.setParameters (0.1f, 6, 240.0, 4.0); // one bar of four at 240 bpm: a 1 s echo
        uint32_t seed = 3u;
        float left = 0.0f, right = 0.0f;
        const auto run = [&] (int samples, bool burst) {
            for (int i = 0; i < samples; ++i)
                echo.process (burst ? 0.8f * (2.0f * vael::nextRandom (seed) - 1.0f) : 0.0f, left, right);
        };
        run (960, true); // 20 ms of noise
        run (48000 - 960 + 24000, false);
        EXPECT_EQ (echo.pulses, start == kLargest ? 0 : 1);
        run (48000, false);
        EXPECT_EQ (echo.pulses, start == kLargest ? 1 : 2);
    }
}

TEST (EchoMoon, TheHoveredMoonNearlyStopsTurning)
{
    const auto turned = [] (int hoveredMoon) {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.hoveredMoon = hoveredMoon;
        StereoSignal warmUp (48000); // the focus weight settles
        renderInBlocks (*engine, warmUp, p);
        const double before = engine->echo.phase;
        StereoSignal second (48000);
        renderInBlocks (*engine, second, p);
        auto delta = (float) (before - engine->echo.phase); // turning backwards
        if (delta < 0.0f)
            delta += vael::kTwoPi;
        return delta;
    };
    const float free = turned (-1);
    EXPECT_NEAR (free, vael::kTwoPi / 64.0f, 1e-3f); // one turn per 128 beats at 120 bpm
    EXPECT_NEAR (turned (0) / free, 0.08f, 0.01f);
}

TEST (EchoMoon, SwitchedOffItsEchoesRingOutAtTheGainTheyHad)
{
    // A burst, then silence: switched off while the first repeat plays, the rest of that repeat sounds as
    // loud as from an echo left on; only what enters the loop afterwards changes.
    auto firstRepeatPeak = [] (bool switchOff) {
        EchoMoon echo;
        echo.prepare (48000.0f);
        echo.setParameters (0.5f, 3, 120.0, 4.0); // 1/4 at 120 bpm: 24000 samples
        float peak = 0.0f;
        for (int i = 0; i < 30000; ++i)
        {
            if (i == 24200 && switchOff)
                echo.setParameters (0.0f, 3, 120.0, 4.0);
            float l = 0.0f, r = 0.0f;
            echo.process (i < 2000 ? 0.5f * std::sin (0.05f * (float) i) : 0.0f, l, r);
            if (i > 24400 && i < 26000)
                peak = std::max ({ peak, std::abs (l), std::abs (r) });
        }
        return peak;
    };
    const float on = firstRepeatPeak (false);
    ASSERT_GT (on, 0.01f);
    EXPECT_NEAR (firstRepeatPeak (true), on, 0.01f * on);
}
