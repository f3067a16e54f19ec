// The ghost moon and its late dry path: exact latency, swell timing, slots, switching and no replay.
#include "EngineFixture.h"
#include "GhostMoon.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
// Silence with a one-second 1 kHz burst starting at `start`.
StereoSignal burstAt (size_t length, size_t start, float sampleRate = 48000.0f, size_t burstLength = 48000)
{
    StereoSignal s (length);
    for (size_t i = start; i < std::min (length, start + burstLength); ++i)
        s.left[i] = s.right[i] = 0.5f * std::sin (6.283185307f * 1000.0f * (float) (i - start) / sampleRate);
    return s;
}

// Short 1 kHz notes every `spacing` samples, then silence to `length`.
StereoSignal notes (size_t count, size_t spacing, size_t noteLength, size_t length)
{
    StereoSignal s (length);
    for (size_t n = 0; n < count; ++n)
        for (size_t i = 0; i < noteLength; ++i)
            s.left[n * spacing + i] = s.right[n * spacing + i] = 0.5f * std::sin (0.13f * (float) i);
    return s;
}

// An engine whose dry path has already switched over to the delay; mix 0, so only the dry and the ghost sound.
std::unique_ptr<VaelEngine> switchedOverEngine (BlockParameters& p, float amount)
{
    p.mix = 0.0f;
    p.ghostOn = true;
    p.ghost = amount;
    auto engine = makePreparedEngine();
    StereoSignal warmUp (1000);
    renderInBlocks (*engine, warmUp, p);
    return engine;
}

float energy (const StereoSignal& s, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += (double) s.left[i] * s.left[i] + (double) s.right[i] * s.right[i];
    return (float) sum;
}
} // namespace

TEST (GhostMoon, TheDryPathIsExactlyOneSecondLate)
{
    for (float rate : { 48000.0f, 44100.0f })
    {
        auto engine = makePreparedEngine (rate);
        BlockParameters p;
        p.mix = 0.0f;
        p.ghostOn = true;
        p.ghost = 0.0f;
        const auto delay = (size_t) rate;
        // Silence while the switch-over fades run, then noise.
        auto signal = noise (2 * delay, 0.7f);
        std::fill (signal.left.begin(), signal.left.begin() + 1000, 0.0f);
        std::fill (signal.right.begin(), signal.right.begin() + 1000, 0.0f);
        const auto input = signal;
        renderInBlocks (*engine, signal, p, 256);
        for (size_t i = 0; i < delay; ++i)
            ASSERT_TRUE (signal.left[i] == 0.0f && signal.right[i] == 0.0f) << "rate " << rate << " sample " << i;
        for (size_t i = delay; i < signal.size(); ++i)
        {
            ASSERT_EQ (signal.left[i], input.left[i - delay]) << "rate " << rate << " sample " << i;
            ASSERT_EQ (signal.right[i], input.right[i - delay]) << "rate " << rate << " sample " << i;
        }
    }
}

TEST (GhostMoon, TheLongSwellEndsJustBeforeTheDelayedNote)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 0.0f;
    p.ghostOn = true;
    p.ghost = 1.0f;
    p.ghostSwell = GhostMoon::kLong;
    const size_t start = 10000;
    auto signal = burstAt (start + 48000 + 100, start);
    renderInBlocks (*engine, signal, p);

    // The swell plays 23040 samples up to 144 samples before the delayed onset, and nothing before.
    const size_t swellStart = start + 48000 - 23040 - 144;
    const size_t swellEnd = start + 48000 - 144;
    EXPECT_EQ (peak (signal, 0, swellStart), 0.0f);
    EXPECT_GT (peak (signal, swellStart, swellEnd), 0.01f);
    // It rises toward the note.
    const size_t quarter = (swellEnd - swellStart) / 4;
    EXPECT_GT (energy (signal, swellEnd - quarter, swellEnd), 4.0f * energy (signal, swellStart, swellStart + quarter));
}

TEST (GhostMoon, SlotsExpireEvenWhileTheGhostIsSilent)
{
    BlockParameters p;
    auto engine = switchedOverEngine (p, 0.0f);

    // Ten notes, 0.2 s apart, then quiet for longer than the dry delay.
    auto ten = notes (10, 9600, 2000, 10 * 9600 + 60000);
    renderInBlocks (*engine, ten, p);
    EXPECT_EQ (engine->ghost.activeSlots(), 0);

    // Each onset takes a slot; a seventh while six are pending is dropped. The render ends before the
    // first of them expires.
    auto seven = notes (7, 7200, 1000, 6 * 7200 + 2000);
    renderInBlocks (*engine, seven, p);
    EXPECT_EQ (engine->ghost.activeSlots(), GhostMoon::kMaxSlots);
}

TEST (GhostMoon, SwitchedBackOnItReplaysNothingFromBefore)
{
    BlockParameters p;
    auto engine = switchedOverEngine (p, 1.0f);

    // A note whose swell is still pending when the ghost is switched off.
    auto note = burstAt (4800, 0);
    renderInBlocks (*engine, note, p);
    ASSERT_GE (engine->ghost.activeSlots(), 1);
    p.ghostOn = false;
    p.ghost = 0.0f; // the record carries 0 while the switch is off
    StereoSignal off (96000);
    renderInBlocks (*engine, off, p);
    EXPECT_FALSE (engine->ghostActive);

    p.ghostOn = true;
    p.ghost = 1.0f;
    StereoSignal on (3 * 48000);
    renderInBlocks (*engine, on, p);
    EXPECT_EQ (peak (on), 0.0f);
}

TEST (GhostMoon, SwitchingBackDuringTheFadeOutKeepsTheUndelayedDry)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 0.0f;
    p.ghostOn = true;
    auto signal = sine (440.0f, 0.1f);
    const auto input = signal;
    engine->process (signal.left.data(), signal.right.data(), 128, &p); // a third of the 8 ms fade
    EXPECT_FALSE (engine->ghostActive);
    EXPECT_LT (engine->ghostFade, 1.0f);

    p.ghostOn = false;
    engine->process (signal.left.data() + 128, signal.right.data() + 128, 1000, &p);
    EXPECT_FALSE (engine->ghostActive);
    EXPECT_EQ (engine->ghostFade, 1.0f);
    // The dry signal never left: back at full level it is the input itself.
    for (size_t i = 600; i < 1128; ++i)
        ASSERT_EQ (signal.left[i], input.left[i]) << "sample " << i;
}
