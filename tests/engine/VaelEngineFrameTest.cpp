/*
 * Checks the outer behaviour of the engine: dry path, output gain, pick mask, bad input, sample
 * rates, recording, hover focus and memory use. The tests set BlockParameters, send a signal
 * through renderInBlocks, which replaces it with the output, and then read the samples or the
 * engine's public fields. The engine keeps its state between renders, so what was rendered before
 * a parameter changes decides where a glide starts, and a reset makes the gain jump instead.
 */
#include "AllocationCounter.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_support;

TEST (VaelEngineFrame, SilenceInGivesExactlyZeroOut)
{
    auto engine = makePreparedEngine();
    StereoSignal signal (48000);
    renderInBlocks (*engine, signal, BlockParameters {});
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_TRUE (signal.left[i] == 0.0f && signal.right[i] == 0.0f) << "sample " << i;
}

TEST (VaelEngineFrame, MixZeroWithEveryMoonOffPassesTheInputBitForBit)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 0.0f;
    auto signal = sine (330.0f, 1.0f);
    // A copy, since the render writes its output over the signal.
    const auto input = signal;
    renderInBlocks (*engine, signal, p, 256);
    for (size_t i = 0; i < signal.size(); ++i)
    {
        ASSERT_EQ (signal.left[i], input.left[i]) << "sample " << i;
        ASSERT_EQ (signal.right[i], input.right[i]) << "sample " << i;
    }
}

TEST (VaelEngineFrame, OutputGainGlidesWithItsFiftyMillisecondCoefficient)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 0.0f;
    // Lets the engine run at the default gain first, so that the glide starts from 1. Right after
    // a reset it would begin at the new gain.
    StereoSignal warmUp (64);
    renderInBlocks (*engine, warmUp, p);

    p.outputGain = 0.5f;
    StereoSignal dc (4800);
    std::fill (dc.left.begin(), dc.left.end(), 1.0f);
    std::fill (dc.right.begin(), dc.right.end(), 1.0f);
    renderInBlocks (*engine, dc, p, 4800);

    // The one-pole coefficient for 2400 samples, about 0.000417. With an input of 1 the output is
    // the gain itself: near 0.684 after 2400 samples and 0.568 after 4800.
    const float c = 1.0f - std::exp (-1.0f / (0.05f * 48000.0f));
    float g = 1.0f;
    for (size_t i = 0; i < dc.size(); ++i)
    {
        // Moved before it is compared, because the first output sample already contains one step
        // of the glide.
        g += (0.5f - g) * c;
        ASSERT_NEAR (dc.left[i], g, 1e-6f) << "sample " << i;
    }
}

TEST (VaelEngineFrame, ResetJumpsTheOutputGainToTheComingBlock)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 0.0f;
    p.outputGain = 0.0631f; // -24 dB
    StereoSignal warmUp (48000);
    renderInBlocks (*engine, warmUp, p);
    engine->reset();

    StereoSignal dc (16);
    std::fill (dc.left.begin(), dc.left.end(), 1.0f);
    std::fill (dc.right.begin(), dc.right.end(), 1.0f);
    renderInBlocks (*engine, dc, p);
    // The very first sample has the full target gain; a glide from 1 would still be close to 1
    // here.
    EXPECT_NEAR (dc.left[0], 0.0631f, 1e-6f);
    EXPECT_NEAR (dc.right[15], 0.0631f, 1e-6f);
}

TEST (VaelEngineFrame, CustomPickMaskIsRotatedToTheKeyRoot)
{
    struct Case { int keyRoot; int pickMask; bool chords; bool keyAuto; int expected; };
    // The mask turns within twelve bits. Root 11 moves bit 0 to bit 11 and bit 1 round to bit 0,
    // so 0x003 becomes 0x801. Chords, an automatic key or a pick mask of -1 each give -1, meaning
    // no custom mask.
    const Case cases[] = {
        { 5, 0x001, false, false, 0x020 },
        { 0, 0x091, false, false, 0x091 },
        { 11, 0x003, false, false, 0x801 },
        { 5, 0x001, true, false, -1 },
        { 5, 0x001, false, true, -1 },
        { 5, -1, false, false, -1 },
    };
    // One engine serves all cases, so a mask left over from an earlier case would show up where -1
    // is expected.
    auto engine = makePreparedEngine();
    for (const auto& c : cases)
    {
        BlockParameters p;
        p.keyRoot = c.keyRoot;
        p.keyScale = 1; // "All notes" always sits on root 0
        p.pickMask = c.pickMask;
        p.chords = c.chords;
        p.keyAuto = c.keyAuto;
        StereoSignal block (32);
        renderInBlocks (*engine, block, p);
        EXPECT_EQ (engine->customPickMask, c.expected) << "root " << c.keyRoot << " mask " << c.pickMask;
    }
}

TEST (VaelEngineFrame, NonFiniteInputBecomesSilence)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 1.0f;
    StereoSignal signal (4096);
    // The bad samples sit in silence, so any sound in the output, also much later through the wet
    // path, would have to come from them.
    signal.left[10] = std::numeric_limits<float>::quiet_NaN();
    signal.right[20] = std::numeric_limits<float>::infinity();
    signal.left[30] = -std::numeric_limits<float>::infinity();
    renderInBlocks (*engine, signal, p);
    ASSERT_TRUE (allFinite (signal));
    for (size_t i = 0; i < signal.size(); ++i)
        ASSERT_EQ (signal.left[i] + signal.right[i], 0.0f) << "sample " << i;
}

TEST (VaelEngineFrame, AbsurdSampleRatesAreClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs its own case because every ordered comparison with it is false, so a plain range
    // test can let it through.
    for (float rate : { 0.0f, -44100.0f, nan, std::numeric_limits<float>::infinity(), 1.0e9f, 100.0f })
    {
        VaelEngine* engine = new VaelEngine();
        engine->prepare (rate);
        EXPECT_GE (engine->getSampleRate(), VaelEngine::kMinSampleRate);
        EXPECT_LE (engine->getSampleRate(), VaelEngine::kMaxSampleRate);
        auto signal = sine (440.0f, 0.1f);
        renderInBlocks (*engine, signal, BlockParameters {});
        EXPECT_TRUE (allFinite (signal));
        delete engine;
    }
}

TEST (VaelEngineFrame, RecordingFillsTheBufferAndThenReportsFull)
{
    auto engine = makePreparedEngine();
    const auto length = (int32_t) engine->recordBuffer.size();
    // Ten seconds at 48 kHz plus 16 samples.
    EXPECT_EQ (length, 480016);
    // Leaves room for 100 samples. The signal has 480, so the buffer fills up in the middle of the
    // second block of 64 and the count must stop exactly at the end.
    engine->recordCount.exchange (length - 100);
    engine->recordState.exchange (1);

    auto signal = sine (220.0f, 0.01f);
    renderInBlocks (*engine, signal, BlockParameters {}, 64);
    EXPECT_EQ (engine->recordState.load(), 2);
    EXPECT_EQ (engine->recordCount.load(), length);

    // With state 0 the engine must leave the count alone, even though audio still runs.
    engine->recordState.exchange (0);
    engine->recordCount.exchange (0);
    renderInBlocks (*engine, signal, BlockParameters {}, 64);
    EXPECT_EQ (engine->recordState.load(), 0);
    EXPECT_EQ (engine->recordCount.load(), 0);
}

TEST (VaelEngineFrame, HoveredMoonSlowsOnlyThatMoon)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.hoveredMoon = 2;
    StereoSignal signal (48000);
    renderInBlocks (*engine, signal, p);
    // One second is three time constants of the 0.3 s glide.
    EXPECT_NEAR (engine->focusWeights[2], 0.08f + 0.92f * std::exp (-1.0f / 0.3f), 0.003f);
    EXPECT_FLOAT_EQ (engine->focusWeights[0], 1.0f);

    p.hoveredMoon = 7; // outside 0..3: every weight returns to 1
    renderInBlocks (*engine, signal, p);
    // After another second 0.887 * 0.0357 = 0.032 is still missing, hence the wide tolerance.
    EXPECT_NEAR (engine->focusWeights[2], 1.0f, 0.04f);
}

TEST (VaelEngineFrame, ProcessAllocatesNothing)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 1.0f;
    auto signal = sine (440.0f, 0.5f);
    std::size_t allocations = 0;
    {
        AllocationScope scope;
        renderInBlocks (*engine, signal, p, 128);
        engine->reset();
        renderInBlocks (*engine, signal, p, 128);
        // Read inside the scope and checked outside it, so that the test macros' own allocations
        // do not count.
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
}

TEST (VaelEngineFrame, ConstructionAllocatesNothingButTheEngineItself)
{
    std::unique_ptr<VaelEngine> engine;
    std::size_t allocations = 0;
    {
        AllocationScope scope;
        engine = std::make_unique<VaelEngine>();
        allocations = scope.count();
    }
    // The single allocation is make_unique's. The buffers get their size later, in prepare, and
    // are still empty here.
    EXPECT_EQ (allocations, 1u);
    EXPECT_EQ (engine->getSampleRate(), 48000.0f);
    EXPECT_TRUE (engine->recordBuffer.empty());
    EXPECT_TRUE (engine->scopeRing.empty());
}
