// Tone, duck, mix, massive, limiter, oscilloscope and bypass at the end of the engine's road.
#include "AllocationCounter.h"
#include "EngineFixture.h"
#include "MassiveStage.h"

#include <gtest/gtest.h>

#include <cmath>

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
        { 1.0e6f, 1.0f, 0.0f },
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
        if (c.in == 1.0e6f)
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
