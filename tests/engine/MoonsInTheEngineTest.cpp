// Every moon at once through the whole engine: silence, bounds, ducking, rates and allocation.
#include "AllocationCounter.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testing_support;

namespace
{
// The variant spreads over four settings by modulus: 7 gives echo time 7, shimmer height 1, deep
// tail 2 and ghost swell 1. Height and swell share the modulus 3, so they always move together and
// their mixed pairs are never tried.
BlockParameters everyMoonOn (int variant = 0)
{
    BlockParameters p;
    p.echo = 1.0f;
    p.echoTime = variant % 8;
    p.shimmer = 1.0f;
    p.shimmerHeight = variant % 3;
    p.deep = 1.0f;
    p.deepTail = variant % 5;
    p.ghost = 1.0f;
    p.ghostOn = true;
    p.ghostSwell = variant % 3;
    p.massive = 1.0f;
    return p;
}
} // namespace

TEST (MoonsInTheEngine, SilenceStaysExactlyZeroWithEveryMoonOn)
{
    // Between them these variants reach all three shimmer heights and ghost swells, but not deep
    // tail 1.
    for (int variant : { 0, 2, 3, 4, 7 })
    {
        auto engine = makePreparedEngine();
        StereoSignal silence (2 * 48000);
        renderInBlocks (*engine, silence, everyMoonOn (variant));
        EXPECT_EQ (peak (silence), 0.0f) << "variant " << variant;
    }
}

TEST (MoonsInTheEngine, MassiveKeepsLoudNoiseThroughEveryMoonWithinOne)
{
    for (int variant : { 3, 7, 11 })
    {
        auto engine = makePreparedEngine();
        auto signal = noise (3 * 48000, 4.0f);
        renderInBlocks (*engine, signal, everyMoonOn (variant));
        // Checked before the peak, because a maximum taken over NaN samples may hide them.
        ASSERT_TRUE (allFinite (signal));
        EXPECT_LE (peak (signal), 1.0f) << "variant " << variant;
    }
}

TEST (MoonsInTheEngine, DuckLowersTheEffectToATenthWhileTheInputPlaysAndLetsItBack)
{
    // Both renders get the same input and differ only in duck, so their ratio leaves just the
    // duck's gain.
    const auto render = [] (float duck) {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.mix = 1.0f; // no dry: what is heard is the tail and the moons
        p.echo = 1.0f;
        p.echoTime = 0;
        p.duck = duck;
        auto signal = sine (440.0f, 3.0f);
        // One second of sine, then two of silence, in which only the effect can be heard.
        std::fill (signal.left.begin() + 48000, signal.left.end(), 0.0f);
        std::fill (signal.right.begin() + 48000, signal.right.end(), 0.0f);
        renderInBlocks (*engine, signal, p);
        return signal;
    };
    const auto open = render (0.0f);
    const auto ducked = render (1.0f);
    const auto ratio = [&] (size_t from, size_t to) { return rms (ducked.left, from, to) / rms (open.left, from, to); };
    // The first half second is left out so that the duck has settled; a gain of 0.1 is 20 dB down.
    EXPECT_NEAR (ratio (24000, 48000), 0.1f, 0.005f); // while the input plays: -20 dB
    EXPECT_GT (ratio (48000 + 96000 - 24000, 48000 + 96000), 0.9f); // two seconds after it stopped
}

TEST (MoonsInTheEngine, EveryMoonStaysFiniteAndBoundedAtEveryRate)
{
    for (float rate : { 44100.0f, 96000.0f, 192000.0f })
    {
        auto engine = makePreparedEngine (rate);
        auto p = everyMoonOn (4);
        // With massive off its limiter can't hide a runaway moon, so the bound of 8 tests the
        // moons themselves.
        p.massive = 0.0f;
        auto signal = noise ((size_t) rate, 0.8f);
        renderInBlocks (*engine, signal, p);
        ASSERT_TRUE (allFinite (signal)) << "rate " << rate;
        EXPECT_LT (peak (signal), 8.0f) << "rate " << rate;
    }
}

TEST (MoonsInTheEngine, ProcessAllocatesNothingWithEveryMoonOnAndSwitching)
{
    auto engine = makePreparedEngine();
    auto signal = noise (48000, 0.5f);
    auto p = everyMoonOn (7);
    std::size_t allocations = 0;
    {
        // Engine, signal and parameters are built before the scope opens, so their own allocations
        // don't count.
        AllocationScope scope;
        renderInBlocks (*engine, signal, p, 64);
        p.ghostOn = false;
        p.echo = p.shimmer = p.deep = p.ghost = 0.0f;
        renderInBlocks (*engine, signal, p, 64);
        p = everyMoonOn (2);
        p.bypass = true;
        renderInBlocks (*engine, signal, p, 512);
        engine->reset();
        // Read inside the scope but checked outside it, which keeps the test framework's
        // allocations out of the count.
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
}
