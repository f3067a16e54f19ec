// Tone, duck, mix, massive, limiter, oscilloscope and bypass at the end of the engine's road.
#include "AllocationCounter.h"
#include "EngineFixture.h"
#include "MassiveStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace testing_support;

TEST (OutputStages, BypassGivesTheDryInputBitForBitFromTheEndOfItsFade)
{
    for (float massive : { 0.0f, 1.0f })
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.mix = 1.0f;
        p.massive = massive;
        p.echo = 1.0f;
        auto warmUp = noise (24000, 0.8f);
        renderInBlocks (*engine, warmUp, p);

        p.bypass = true;
        auto signal = noise (4800, 0.8f, 77u);
        const auto input = signal;
        renderInBlocks (*engine, signal, p, 64);
        const size_t fadeEnd = 960; // 20 ms
        EXPECT_NE (signal.left[fadeEnd / 2], input.left[fadeEnd / 2]);
        for (size_t i = fadeEnd; i < signal.size(); ++i)
        {
            ASSERT_EQ (signal.left[i], input.left[i]) << "massive " << massive << " sample " << i;
            ASSERT_EQ (signal.right[i], input.right[i]) << "massive " << massive << " sample " << i;
        }
        EXPECT_EQ (engine->bypassFade, 1.0f);

        // Leaving bypass fades back over the same 20 ms.
        p.bypass = false;
        StereoSignal back (2000);
        renderInBlocks (*engine, back, p, 64);
        EXPECT_NEAR (engine->bypassFade, 0.0f, 0.0f);
    }
}

TEST (OutputStages, LimiterHasASoftKneeThatNeverPassesOne)
{
    struct Case { float in; float out; float tolerance; };
    const Case cases[] = {
        { 0.7f, 0.7f, 0.0f },
        { -0.5f, -0.5f, 0.0f },
        { 2.0f, 0.7f + 0.3f * std::tanh (1.3f / 0.3f), 1e-6f },
        { -2.0f, -(0.7f + 0.3f * std::tanh (1.3f / 0.3f)), 1e-6f },
        { 900.0f, 1.0f, 0.0f }, // near the loudest input the engine takes (above it a block comes out silent)
    };
    for (const auto& c : cases)
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.mix = 0.0f;
        p.massive = 1.0f;
        StereoSignal warmUp (4800); // let the smoothed massive leave its rest
        renderInBlocks (*engine, warmUp, p);
        // Feed a steady value so the compressor settles, then compare the limited output with the scope's copy.
        StereoSignal signal (9600);
        std::fill (signal.left.begin(), signal.left.end(), c.in);
        std::fill (signal.right.begin(), signal.right.end(), c.in);
        renderInBlocks (*engine, signal, p);
        const float beforeLimit = engine->scopeRing[(size_t) ((engine->scopeWrite - 1) & (VaelEngine::kScopeSize - 1))];
        const float expected = [&] {
            const float a = std::abs (beforeLimit);
            return a <= 0.7f ? beforeLimit : std::copysign (0.7f + 0.3f * std::tanh ((a - 0.7f) / 0.3f), beforeLimit);
        }();
        EXPECT_NEAR (signal.left.back(), expected, 1e-6f) << "input " << c.in;
        EXPECT_LE (std::abs (signal.left.back()), 1.0f);
        if (c.in == 900.0f)
            EXPECT_GT (std::abs (beforeLimit), 1.0f) << "the scope shows the output before the limiter";
    }
}

TEST (OutputStages, MassiveKeepsLoudNoiseWithinOne)
{
    for (float massive : { 0.3f, 0.6f, 1.0f })
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.massive = massive;
        p.mix = 0.5f;
        auto signal = noise (48000, 4.0f);
        renderInBlocks (*engine, signal, p);
        ASSERT_TRUE (allFinite (signal));
        // The massive smoother needs a few samples to leave its rest before the limiter engages.
        EXPECT_LE (peak (signal, 64), 1.0f) << "massive " << massive;
    }
}

TEST (OutputStages, MassiveStageIsSilentOnSilenceAndBoundedOnLoudInput)
{
    MassiveStage stage;
    stage.prepare (48000.0f);
    stage.setShape (1.0f);
    for (int i = 0; i < 48000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        stage.process (l, r, 1.0f);
        ASSERT_EQ (l, 0.0f);
        ASSERT_EQ (r, 0.0f);
    }
    uint32_t seed = 5u;
    float largest = 0.0f;
    for (int i = 0; i < 96000; ++i)
    {
        float l = 4.0f * (2.0f * vael::nextRandom (seed) - 1.0f), r = -l;
        stage.process (l, r, 1.0f);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r));
        if (i > 48000)
            largest = std::max ({ largest, std::abs (l), std::abs (r) });
    }
    // 4:1 above -26 dBFS with 6 dB make-up: a +12 dBFS input comes out far below its own level.
    EXPECT_LT (largest, 4.0f);
}

TEST (OutputStages, DuckLowersTheEffectToATenthWhileTheInputPlaysAndLetsItBack)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.duck = 1.0f;
    auto loud = sine (440.0f, 0.5f); // -6 dBFS, well above the -18 dBFS of full depth
    renderInBlocks (*engine, loud, p);
    EXPECT_NEAR (engine->duckGain, 0.1f, 0.005f);

    StereoSignal quiet (4800); // 0.1 s of silence: still mostly ducked
    renderInBlocks (*engine, quiet, p);
    EXPECT_LT (engine->duckGain, 0.5f);
    StereoSignal rest (144000);
    renderInBlocks (*engine, rest, p);
    EXPECT_NEAR (engine->duckGain, 1.0f, 0.01f);

    // An input below -42 dBFS never ducks.
    engine->reset();
    auto soft = sine (440.0f, 1.0f, 48000.0f, 0.005f);
    renderInBlocks (*engine, soft, p);
    EXPECT_EQ (engine->duckGain, 1.0f);
}

TEST (OutputStages, ResetReturnsEveryOutputStageToRest)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.massive = 1.0f;
    p.duck = 1.0f;
    p.tone = 1.0f;
    auto signal = noise (24000, 1.0f);
    renderInBlocks (*engine, signal, p);
    engine->reset();
    EXPECT_EQ (engine->duckGain, 1.0f);
    EXPECT_EQ (engine->massive.value, 0.0f);
    EXPECT_EQ (engine->toneCache, -2.0f);

    // Silence after reset is silence, whatever the massive and tone settings.
    StereoSignal silence (24000);
    renderInBlocks (*engine, silence, p);
    EXPECT_EQ (peak (silence), 0.0f);
}

namespace
{
// The output of the whole engine for one noise input; every stage upstream of the mix is deterministic.
StereoSignal renderNoise (const BlockParameters& p, size_t samples = 48000)
{
    auto engine = makePreparedEngine();
    auto signal = noise (samples, 0.5f);
    renderInBlocks (*engine, signal, p);
    return signal;
}

double amplitudeAt (const std::vector<float>& x, size_t begin, float frequencyHz)
{
    const double w = 2.0 * 3.14159265358979 * frequencyHz / 48000.0;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = begin; i < x.size(); ++i)
    {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt (s1 * s1 + s2 * s2 - c * s1 * s2);
}
} // namespace

TEST (OutputStages, TheMixLawAddsTheTailAndTheDry)
{
    BlockParameters p;
    p.mix = 0.0f;
    const auto dry = renderNoise (p);
    p.mix = 1.0f;
    const auto tail = renderNoise (p);
    // At 0.5 both are at full level; at 0.25 the tail is at half; at 0.75 the dry at a quarter.
    struct Case { float mix; float tailGain; float dryGain; };
    for (const auto& c : { Case { 0.5f, 1.0f, 1.0f }, Case { 0.25f, 0.5f, 1.0f }, Case { 0.75f, 1.0f, 0.25f } })
    {
        p.mix = c.mix;
        const auto mixed = renderNoise (p);
        for (size_t i = 40000; i < mixed.size(); i += 7)
            // The float smoother settles a little short of its target.
            ASSERT_NEAR (mixed.left[i], c.tailGain * tail.left[i] + c.dryGain * dry.left[i], 3e-4f) << "mix " << c.mix << " sample " << i;
    }
}

TEST (OutputStages, ToneTiltsTheTail)
{
    BlockParameters p;
    p.mix = 1.0f;
    const auto flat = renderNoise (p, 96000);
    struct Case { float tone; float lowDb; float highDb; };
    for (const auto& c : { Case { 0.5f, -1.5f, 3.0f }, Case { 1.0f, -3.0f, 6.0f }, Case { -0.5f, 0.0f, -6.0f } })
    {
        p.tone = c.tone;
        const auto tilted = renderNoise (p, 96000);
        // The split is a one-pole low-pass at 900 Hz: what a bin hears is a blend of both gains.
        const auto expectedDb = [&] (float frequencyHz) {
            const double a = 1.0 - std::exp (-2.0 * 3.14159265358979 * 900.0 / 48000.0);
            const std::complex<double> z = std::polar (1.0, -2.0 * 3.14159265358979 * frequencyHz / 48000.0);
            const std::complex<double> low = a / (1.0 - (1.0 - a) * z);
            const double gLow = std::pow (10.0, c.lowDb / 20.0), gHigh = std::pow (10.0, c.highDb / 20.0);
            return 20.0 * std::log10 (std::abs (gLow * low + gHigh * (1.0 - low)));
        };
        for (float frequencyHz : { 60.0f, 12000.0f })
        {
            const double measuredDb = 20.0 * std::log10 (amplitudeAt (tilted.left, 48000, frequencyHz) / amplitudeAt (flat.left, 48000, frequencyHz));
            EXPECT_NEAR (measuredDb, expectedDb (frequencyHz), 0.3) << "tone " << c.tone << " at " << frequencyHz << " Hz";
        }
    }
}

TEST (OutputStages, TheMassiveDeepJoinsOnlyAboveMassiveHalfway)
{
    for (float massive : { 0.3f, 1.0f })
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.massive = massive;
        auto signal = sine (80.0f, 1.0f);
        renderInBlocks (*engine, signal, p);
        if (massive < 0.45f)
            EXPECT_EQ (engine->massiveDeep.level, 0.0f);
        else
            EXPECT_GT (engine->massiveDeep.level, 1e-4f);
    }
}
