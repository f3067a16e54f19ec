/*
 * Drives the engine with tones, noise and silence and checks the wet tail: how it decays, freezes,
 * survives a reset and stays bounded. Signals are rendered in place, so each buffer holds the
 * engine's output after a render. Many tests start from a tone that fills the capture rings, then
 * switch freeze on, which fixes a span of the rings and hands it to a mutex-guarded buffer. A
 * reset, or a span stored from outside, raises a pending flag that a later block consumes. Two
 * tests call the engine's freeze steps one by one, in the order follow, restore, capture, to place
 * a lock between them.
 */
#include "AllocationCounter.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace testing_support;

namespace
{
BlockParameters everythingOn()
{
    BlockParameters p;
    p.glitter = 1.0f;
    p.swirl = 1.0f;
    p.bloom = 1.0f;
    p.tail = 2; // Endless
    p.freeze = true;
    p.mix = 1.0f;
    return p;
}

// Amplitude ratio to decibels: 0.5 gives about -6, 0.001 gives -60. A ratio of 0 gives minus
// infinity, which passes a check for a deep fall but fails one that wants a level held.
double decibels (float ratio) { return 20.0 * std::log10 ((double) ratio); }

// A tone through the engine with mix 1 (the wet tail only), then the same engine with "freeze" set as asked.
struct ToneThenSilence
{
    // Kept across calls, so each render continues from the state the one before it left.
    std::unique_ptr<VaelEngine> engine = makePreparedEngine();
    BlockParameters p;
    float toneLevel = 0.0f;

    explicit ToneThenSilence (float seconds = 2.0f, float frequencyHz = 440.0f)
    {
        p.mix = 1.0f;
        auto tone = sine (frequencyHz, seconds);
        renderInBlocks (*engine, tone, p);
        // Only the last half second (24000 samples at 48 kHz) is measured, when the tail has had
        // time to build up. The tone must therefore last at least 0.5 s, or the start index would
        // wrap below zero.
        toneLevel = rms (tone.left, tone.size() - 24000, tone.size());
    }

    // The level of the window [from, from + 1 s) of silence after the tone.
    float silenceLevelAt (float fromSeconds, bool freeze)
    {
        // The switch changes with the first block of silence, so a change from off to on freezes
        // the tone that has just ended. The value stays in p for later renders.
        p.freeze = freeze;
        // One second more than asked is rendered, and that last second is measured: 9 s gives
        // 480000 samples, with the window from 432000 to the end.
        StereoSignal silence ((size_t) ((fromSeconds + 1.0f) * 48000.0f));
        renderInBlocks (*engine, silence, p);
        return rms (silence.left, (size_t) (fromSeconds * 48000.0f), silence.size());
    }
};
} // namespace

// The comparison is with exactly 0, not a small tolerance, so any noise, offset or denormal
// residue from an effect stage would fail it.
TEST (VaelEngineTail, SilenceGivesExactlyZeroWithEverythingOn)
{
    // Mix 1 leaves the wet tail alone in the output, while 0.4 checks the blend with the dry
    // signal too.
    for (float mix : { 1.0f, 0.4f })
    {
        auto engine = makePreparedEngine();
        auto p = everythingOn();
        p.mix = mix;
        StereoSignal signal (3 * 48000);
        renderInBlocks (*engine, signal, p);
        p.freeze = false; // and on through the unfreeze
        StereoSignal after (48000);
        renderInBlocks (*engine, after, p);
        for (size_t i = 0; i < signal.size(); ++i)
            ASSERT_TRUE (signal.left[i] == 0.0f && signal.right[i] == 0.0f) << "sample " << i;
        for (size_t i = 0; i < after.size(); ++i)
            ASSERT_TRUE (after.left[i] == 0.0f && after.right[i] == 0.0f) << "sample " << i;
    }
}

// The other tests divide by this level or freeze this tone, so it must be clearly above zero for
// their results to mean anything.
TEST (VaelEngineTail, ATonePassesIntoTheTail)
{
    ToneThenSilence run;
    EXPECT_GT (run.toneLevel, 0.02f);
}

TEST (VaelEngineTail, FreezeHoldsAToneForTenSeconds)
{
    ToneThenSilence run;
    const float later = run.silenceLevelAt (9.0f, true);
    // The absolute value bounds both directions: a frozen tail may neither fade to half its level
    // nor build up to twice it.
    EXPECT_LT (std::abs (decibels (later / run.toneLevel)), 6.0) << run.toneLevel << " -> " << later;
}

TEST (VaelEngineTail, WithoutFreezeTheTailFallsSixtyDecibelsInTenSeconds)
{
    ToneThenSilence run;
    const float later = run.silenceLevelAt (9.0f, false);
    // -60 dB is a thousandth of the tone's level. This is the counterpart of the freeze test: with
    // the same tone and the same window, only the switch differs.
    EXPECT_LT (decibels (later / run.toneLevel), -60.0) << run.toneLevel << " -> " << later;
}

// Four seconds of tone are more than the three that a freeze hands over, so the count is limited
// by the span's length and not by what was written.
TEST (VaelEngineTail, FreezeEdgeFindsTheRootAndHandsOverThreeSeconds)
{
    ToneThenSilence run (4.0f);
    auto& engine = *run.engine;
    run.p.freeze = true;
    StereoSignal block (512);
    renderInBlocks (engine, block, run.p);

    EXPECT_TRUE (engine.frozen);
    EXPECT_EQ (engine.freezeRoot, 69);
    // The position counts the samples written before the freezing block: 4 * 48000 = 192000. The
    // block's own 512 samples are not in it.
    EXPECT_EQ (engine.cloud.freezePosition, 4 * 48000);
    // Taken only after the render, because a block that finds the buffer held puts its capture
    // off.
    const std::lock_guard<std::mutex> lock (engine.frozenBuffer.mutex);
    EXPECT_TRUE (engine.frozenBuffer.captured);
    EXPECT_EQ (engine.frozenBuffer.count, 144000);
    EXPECT_EQ (engine.frozenBuffer.root, 69);
    EXPECT_EQ (engine.frozenBuffer.rate, 48000.0f);
    const auto& ring = engine.cloud.captureRings[0];
    // The position is the next one to write and runs on without wrapping, so the newest sample is
    // one before it, taken modulo the ring's length. It must match the last of the 144000 samples
    // handed over.
    const auto newest = (size_t) ((engine.cloud.freezePosition - 1) % engine.cloud.captureLength);
    EXPECT_EQ (engine.frozenBuffer.samples[143999], ring[newest]);
    EXPECT_GT (rms (engine.frozenBuffer.samples, 0, 144000), 0.01f);
}

// With one second written, the span is 48000 samples and not the full 144000, so no unwritten part
// of the ring is passed off as sound. The tone is middle C, note 60.
TEST (VaelEngineTail, FreezeSoonAfterResetHandsOverOnlyWhatWasWritten)
{
    ToneThenSilence run (1.0f, 261.6256f);
    run.p.freeze = true;
    StereoSignal block (512);
    renderInBlocks (*run.engine, block, run.p);
    EXPECT_EQ (run.engine->freezeRoot, 60);
    EXPECT_EQ (run.engine->cloud.freezePosition, 48000);
    EXPECT_EQ (run.engine->frozenBuffer.count, 48000);
}

TEST (VaelEngineTail, FreezingSilenceHasNoRootUnlessANoteWasJustTracked)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    StereoSignal block (512);
    renderInBlocks (*engine, block, p);
    p.freeze = true;
    renderInBlocks (*engine, block, p);
    // -1 stands for no root: the rings hold silence and no note was tracked.
    EXPECT_EQ (engine->freezeRoot, -1);
    EXPECT_EQ (rms (engine->frozenBuffer.samples, 0, (size_t) engine->frozenBuffer.count), 0.0f);

    p.freeze = false;
    // A block with the switch off is needed in between, since the root is looked for when freeze
    // goes from off to on. The note is set after it, so the next block is the freezing one and
    // meets an age of 0.
    renderInBlocks (*engine, block, p);
    engine->lastNote = 61.5f; // rounded half away from zero
    engine->lastNoteAge = 0;
    p.freeze = true;
    renderInBlocks (*engine, block, p);
    EXPECT_EQ (engine->freezeRoot, 62);
}

// Freezing and handing over are separate: a held buffer delays the copy but not the freeze itself.
TEST (VaelEngineTail, ABusyFrozenBufferIsCapturedAtTheNextBlock)
{
    ToneThenSilence run;
    run.p.freeze = true;
    StereoSignal block (512);
    {
        const std::lock_guard<std::mutex> lock (run.engine->frozenBuffer.mutex);
        renderInBlocks (*run.engine, block, run.p);
        EXPECT_TRUE (run.engine->frozen);
        EXPECT_FALSE (run.engine->frozenBuffer.captured);
    }
    renderInBlocks (*run.engine, block, run.p);
    EXPECT_TRUE (run.engine->frozenBuffer.captured);
    // Two seconds of tone, 96000 samples. The span still ends where the freeze began, although the
    // copy was made a block later.
    EXPECT_EQ (run.engine->frozenBuffer.count, 96000);
}

TEST (VaelEngineTail, ARestoreAfterResetIsHeard)
{
    ToneThenSilence run;
    // With 0 s of delay, the whole first second after the freeze is the reference level.
    const float frozenLevel = run.silenceLevelAt (0.0f, true);
    ASSERT_GT (frozenLevel, 0.01f);
    // The reset only marks the stored span as pending. The rings are filled from it again by the
    // render that follows.
    run.engine->reset();
    EXPECT_TRUE (run.engine->frozenBuffer.restorePending.load());

    const float restored = run.silenceLevelAt (1.0f, true);
    EXPECT_FALSE (run.engine->frozenBuffer.restorePending.load());
    EXPECT_TRUE (run.engine->frozen);
    EXPECT_EQ (run.engine->freezeRoot, 69);
    // The bank and the reverb start from silence again, so only the grains of the span carry the sound.
    EXPECT_GT (decibels (restored / frozenLevel), -12.0) << frozenLevel << " -> " << restored;
}

// A pending restore is not kept for a later freeze: rendering with the switch off clears the flag.
// The level is exactly 0 because the reset also emptied whatever was still sounding.
TEST (VaelEngineTail, ARestoreWithFreezeOffIsDropped)
{
    ToneThenSilence run;
    run.silenceLevelAt (0.0f, true);
    run.engine->reset();
    const float level = run.silenceLevelAt (1.0f, false);
    EXPECT_FALSE (run.engine->frozenBuffer.restorePending.load());
    EXPECT_FALSE (run.engine->frozen);
    EXPECT_EQ (level, 0.0f);
}

TEST (VaelEngineTail, AStoredSpanIsRestoredWhenTheBufferIsFree)
{
    auto engine = makePreparedEngine();
    {
        // As the state reader fills it: a span recorded at another rate.
        const std::lock_guard<std::mutex> lock (engine->frozenBuffer.mutex);
        auto& buffer = engine->frozenBuffer;
        // Two seconds at 44100 Hz. The engine runs at 48000 Hz, so the restored span must be
        // resampled to 96000 samples to keep its pitch, and 220 Hz stays note 57.
        buffer.count = 88200;
        for (int i = 0; i < buffer.count; ++i)
            buffer.samples[(size_t) i] = 0.3f * std::sin (6.2831853f * 220.0f * (float) i / 44100.0f);
        buffer.rate = 44100.0f;
        buffer.root = 57;
    }
    // Raised last, once samples, count, rate and root are complete, because the flag is what tells
    // the engine to read them.
    engine->frozenBuffer.restorePending.exchange (true);

    BlockParameters p;
    p.mix = 1.0f;
    p.freeze = true;
    StereoSignal block (512);
    {
        const std::lock_guard<std::mutex> lock (engine->frozenBuffer.mutex);
        // The lock is held through this block, so the restore cannot take the buffer and must
        // leave the flag up. Clearing it here would lose the span.
        renderInBlocks (*engine, block, p);
        EXPECT_TRUE (engine->frozenBuffer.restorePending.load()); // busy: tried again next block
    }
    StereoSignal signal (48000);
    renderInBlocks (*engine, signal, p);
    EXPECT_FALSE (engine->frozenBuffer.restorePending.load());
    EXPECT_TRUE (engine->frozen);
    EXPECT_EQ (engine->freezeRoot, 57);
    EXPECT_EQ (engine->cloud.freezePosition, 96000);
    EXPECT_GT (rms (signal.left, 24000, 48000), 0.005f);
}

// The state reader meets a block that freezes: it still holds the buffer when the restore tries it and lets
// go before the capture, or it stores its span between the two steps. Either way the capture must leave the
// stored span alone, and the next block restores it.
TEST (VaelEngineTail, ASpanStoredWhileTheEngineFreezesIsTheOneRestored)
{
    // Length and pitch both differ from the tone in the rings: 72000 samples against 96000, and
    // note 58 against 69. Whichever sound ends up in the buffer can be told by its count and its
    // root.
    std::vector<float> span (72000);
    for (size_t i = 0; i < span.size(); ++i)
        span[i] = 0.25f * std::sin (6.2831853f * 233.0f * (float) i / 48000.0f);
    // Must be called with the buffer's mutex held, as both callers do. The flag goes up after the
    // data.
    const auto store = [&span] (FrozenBuffer& buffer) {
        std::copy (span.begin(), span.end(), buffer.samples.begin());
        buffer.count = (int32_t) span.size();
        buffer.rate = 48000.0f;
        buffer.root = 58;
        buffer.restorePending.exchange (true);
    };
    // Compares only the first 72000 samples, as the buffer and the rings may be longer than the
    // span. Exact equality holds because the span is already at the engine's rate and is not
    // resampled.
    const auto holdsTheSpan = [&span] (const std::vector<float>& samples) {
        return std::equal (span.begin(), span.end(), samples.begin());
    };

    for (bool readerHoldsTheBuffer : { true, false })
    {
        SCOPED_TRACE (readerHoldsTheBuffer ? "the reader holds the buffer during the restore" : "the reader stores between the steps");
        ToneThenSilence run; // two seconds of 440 Hz in the rings
        auto& engine = *run.engine;
        auto& buffer = engine.frozenBuffer;
        run.p.freeze = true;

        // The steps are called by hand, in the order a block takes them, since a full render
        // leaves no point at which to store a span between restore and capture.
        engine.followFreezeSwitch (run.p);
        if (readerHoldsTheBuffer)
        {
            const std::lock_guard<std::mutex> lock (buffer.mutex);
            store (buffer);
            engine.restoreStoredSpan (run.p);
        }
        else
        {
            engine.restoreStoredSpan (run.p);
            const std::lock_guard<std::mutex> lock (buffer.mutex);
            store (buffer);
        }
        // The pending flag must hold the capture back even though the lock is now free. Otherwise
        // the 440 Hz tone from the rings would replace the stored span.
        engine.captureFrozenSpan(); // the buffer is free again
        EXPECT_TRUE (buffer.restorePending.load());
        EXPECT_FALSE (buffer.captured);
        EXPECT_EQ (buffer.count, (int32_t) span.size());
        EXPECT_TRUE (holdsTheSpan (buffer.samples)) << "the capture overwrote the stored span";

        StereoSignal block (512);
        renderInBlocks (engine, block, run.p);
        EXPECT_FALSE (buffer.restorePending.load());
        EXPECT_TRUE (buffer.captured);
        EXPECT_TRUE (engine.frozen);
        EXPECT_EQ (engine.freezeRoot, 58);
        // The restored span lies at the start of the rings, so the position equals its length,
        // 72000, and the ring can be compared from index 0.
        EXPECT_EQ (engine.cloud.freezePosition, (int64_t) span.size());
        EXPECT_TRUE (holdsTheSpan (engine.cloud.captureRings[0])) << "the rings hold another sound";
        EXPECT_TRUE (holdsTheSpan (buffer.samples));
    }
}

// After a reset the rings are empty and the frozen span waits in the buffer. If the state writer is reading it
// when the restore tries the lock, the capture after it must not store the empty rings over the span.
TEST (VaelEngineTail, AResetsSpanSurvivesAStateWriterHoldingTheBuffer)
{
    ToneThenSilence run;
    auto& engine = *run.engine;
    auto& buffer = engine.frozenBuffer;
    run.silenceLevelAt (0.0f, true);
    ASSERT_TRUE (buffer.captured);
    // A copy taken before the reset, to compare the buffer and later the ring against.
    const std::vector<float> span (buffer.samples.begin(), buffer.samples.begin() + buffer.count);
    engine.reset();

    // The switch is still on in run.p from silenceLevelAt, so these steps run as in the first
    // block after a reset with freeze on.
    engine.followFreezeSwitch (run.p);
    {
        const std::lock_guard<std::mutex> lock (buffer.mutex);
        engine.restoreStoredSpan (run.p);
    }
    engine.captureFrozenSpan();
    // Checked with an assertion that stops the test, before the samples are compared over that
    // length.
    ASSERT_EQ (buffer.count, (int32_t) span.size());
    EXPECT_TRUE (std::equal (span.begin(), span.end(), buffer.samples.begin()));

    StereoSignal block (512);
    renderInBlocks (engine, block, run.p);
    EXPECT_FALSE (buffer.restorePending.load());
    EXPECT_EQ (engine.cloud.freezePosition, (int64_t) span.size());
    EXPECT_TRUE (std::equal (span.begin(), span.end(), engine.cloud.captureRings[0].begin()));
}

TEST (VaelEngineTail, CMajorResonanceSitsOnCMajorPitchClasses)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.mix = 1.0f;
    p.keyRoot = 0;
    p.keyScale = 1; // major
    StereoSignal signal (3 * 48000);
    uint32_t noise = 99u;
    // Half a second of noise excites all pitch classes alike, so a difference in the ringing comes
    // from the key and not from the input.
    for (size_t i = 0; i < 24000; ++i)
        signal.left[i] = signal.right[i] = 0.5f * (vael::nextRandom (noise) - 0.5f);
    renderInBlocks (*engine, signal, p);

    // The ringing after the burst, summed per pitch class over notes 48..96, ±20 cents.
    double classEnergy[12] = {};
    // Each note is probed at five offsets, so that a slightly detuned resonance still counts. Note
    // 69 at 0 cents gives 440 Hz. The window, samples 36000 to 132000, starts a quarter of a
    // second after the burst has ended.
    for (int note = 48; note <= 96; ++note)
        for (int cents = -20; cents <= 20; cents += 10)
        {
            const double f = 440.0 * std::pow (2.0, (note - 69) / 12.0 + cents / 1200.0);
            classEnergy[note % 12] += goertzelPower (signal.left, 36000, 132000, f) + goertzelPower (signal.right, 36000, 132000, f);
        }
    const bool inKey[12] = { true, false, true, false, true, true, false, true, false, true, false, true };
    double inside = 0.0, outside = 0.0;
    for (int k = 0; k < 12; ++k)
        (inKey[k] ? inside : outside) += classEnergy[k];
    // Means per class, because seven classes lie in the key and five outside it. Bare sums would
    // favour the key even with an even spread.
    EXPECT_GT ((inside / 7.0) / (outside / 5.0), 2.0);
}

// In these cases the size rises with bloom from 0.6 through 0.8 to 1.0, and massive takes it on to
// 1.4. Freeze sets the decay to 60 s whatever the tail mode, yet leaves the size to bloom. The
// glitter of 0.5 is the same throughout, hence one brightness for all.
TEST (VaelEngineTail, MainReverbSettingsFollowTailBloomMassiveAndFreeze)
{
    struct Case { int tail; float bloom; float massive; bool freeze; float decay; float size; };
    const Case cases[] = {
        { 0, 0.0f, 0.0f, false, 1.2f, 0.6f },
        { 0, 1.0f, 0.0f, false, 7.2f, 1.0f },
        { 1, 1.0f, 1.0f, false, 26.0f, 1.4f },
        { 2, 0.0f, 0.0f, false, 40.0f, 0.6f },
        { 0, 0.5f, 0.0f, true, 60.0f, 0.8f },
        { 2, 0.5f, 0.0f, true, 60.0f, 0.8f },
    };
    for (const auto& c : cases)
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.tail = c.tail;
        p.bloom = c.bloom;
        p.massive = c.massive;
        p.glitter = 0.5f;
        p.freeze = c.freeze;
        // A single short block: the settings must reach their targets at once, not glide there.
        StereoSignal block (64);
        renderInBlocks (*engine, block, p);
        const auto& s = engine->reverb.getSettings();
        EXPECT_NEAR (s.decaySeconds, c.decay, 1e-4f) << c.tail << " " << c.bloom << " " << c.massive << " " << c.freeze;
        EXPECT_NEAR (s.brightness, 0.65f, 1e-6f);
        EXPECT_NEAR (s.size, c.size, 1e-6f);
    }
}

TEST (VaelEngineTail, ChordsBoostTheBankWhileAChordIsHeld)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.chords = true;
    // Bit n stands for pitch class n: bits 0, 4 and 7 give 1 + 16 + 128 = 0x091.
    p.heldMask = 0x091; // C, E, G
    auto tone = sine (261.6256f, 1.0f);
    renderInBlocks (*engine, tone, p);
    EXPECT_EQ (engine->bankBoost, 1.8f);
    EXPECT_EQ (engine->bloomBank.count, 49);
    EXPECT_EQ (engine->bloomBank.classMask, 0x091);

    // Chords stays on, so this shows that the boost depends on held notes as well as on the
    // switch. With none held, the bank falls back to the key's classes.
    p.heldMask = 0;
    renderInBlocks (*engine, tone, p);
    EXPECT_EQ (engine->bankBoost, 1.0f);
    EXPECT_EQ (engine->bloomBank.classMask, 0xFFF); // all classes of the chromatic key
}

TEST (VaelEngineTail, TheTailIsSoftClippedBelowNinetyPercent)
{
    auto engine = makePreparedEngine();
    BlockParameters p = everythingOn();
    p.freeze = false;
    StereoSignal loud (2 * 48000);
    uint32_t noise = 5u;
    for (size_t i = 0; i < loud.size(); ++i)
    {
        loud.left[i] = 8.0f * (vael::nextRandom (noise) - 0.5f) + 4.0f * std::sin (0.03f * (float) i);
        // The right channel is the left one inverted, so a sum to mono cancels and the limit is
        // tested on a pure side signal.
        loud.right[i] = -loud.left[i];
    }
    renderInBlocks (*engine, loud, p);
    float peak = 0.0f;
    for (size_t i = 24000; i < loud.size(); ++i) // after the mix has glided from its start at 0
        peak = std::max ({ peak, std::abs (loud.left[i]), std::abs (loud.right[i]) });
    EXPECT_LE (peak, 0.9f + 1e-6f);
    // A lower bound as well, or a tail that was merely quiet would pass the limit without ever
    // reaching the clipper.
    EXPECT_GT (peak, 0.5f);
}

// Lengths are given in seconds and scaled by the rate, so each engine hears the same tone for the
// same time. The root must come out as 69 at each rate, which fails if the pitch search assumes a
// fixed one.
TEST (VaelEngineTail, EveryRateFreezesAndStaysFinite)
{
    for (float rate : { 44100.0f, 88200.0f, 96000.0f, 192000.0f })
    {
        auto engine = makePreparedEngine (rate);
        BlockParameters p = everythingOn();
        p.freeze = false;
        auto tone = sine (440.0f, 1.5f, rate);
        renderInBlocks (*engine, tone, p);
        p.freeze = true;
        StereoSignal silence ((size_t) rate);
        renderInBlocks (*engine, silence, p);
        EXPECT_EQ (engine->freezeRoot, 69) << rate;
        EXPECT_TRUE (allFinite (tone) && allFinite (silence)) << rate;
        EXPECT_GT (rms (silence.left, 0, silence.size()), 0.01f) << rate;
    }
}

TEST (VaelEngineTail, ProcessAllocatesNothingThroughFreezeResetAndRestore)
{
    // Engine and signals are built before the scope opens, so their own allocations are not
    // counted.
    auto engine = makePreparedEngine();
    BlockParameters p = everythingOn();
    p.freeze = false;
    p.chords = true;
    p.heldMask = 0x091;
    auto tone = sine (440.0f, 0.5f);
    StereoSignal silence (24000);
    std::size_t allocations = 0;
    {
        AllocationScope scope;
        renderInBlocks (*engine, tone, p, 128);
        p.freeze = true;
        renderInBlocks (*engine, silence, p, 128);
        // Freeze is still on, so the next render goes through the restore of the saved span.
        engine->reset();
        renderInBlocks (*engine, silence, p, 128);
        // Switching freeze, chords and scale together makes the last render unfreeze and retune in
        // one go, with another block size.
        p.freeze = false;
        p.chords = false;
        p.keyScale = 2;
        renderInBlocks (*engine, tone, p, 64);
        // Read while the scope is still open and checked outside it, so the test's own reporting
        // cannot add to the count.
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
}
