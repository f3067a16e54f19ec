// The block road at its edges: empty blocks, chords without and with a held chord, the ghost switch-over,
// the tone after a reset and a hovered moon outside the four.
#include "AllocationCounter.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

using namespace testing_support;

namespace
{
// Many recursive states at once: the tail, every moon, the key finder and the pitch tracker.
BlockParameters busyParameters()
{
    BlockParameters p;
    p.mix = 1.0f;
    p.echo = 0.6f;
    p.shimmer = 0.5f;
    p.deep = 0.5f;
    p.massive = 0.8f;
    p.duck = 0.3f;
    p.tone = 0.4f;
    p.keyAuto = true;
    p.hoveredMoon = 2; // the deep moon slowing down
    return p;
}

bool sameSamples (const StereoSignal& a, const StereoSignal& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
            return false;
    return true;
}
} // namespace

TEST (BlockRoadEdgeCases, ABlockOfNoSamplesLeavesTheSoundAsItWas)
{
    for (int numSamples : { 0, -1, -512 })
    {
        const BlockParameters p = busyParameters();
        auto reference = makePreparedEngine();
        auto withEmptyBlock = makePreparedEngine();
        for (auto* engine : { reference.get(), withEmptyBlock.get() })
        {
            engine->recordState.exchange (1);
            auto lead = sine (330.0f, 1.0f);
            renderInBlocks (*engine, lead, p);
        }
        const int32_t recorded = withEmptyBlock->recordCount.load();

        float untouched[2] = { 0.25f, -0.25f };
        {
            AllocationScope scope;
            withEmptyBlock->process (&untouched[0], &untouched[1], numSamples, &p);
            EXPECT_EQ (scope.count(), 0u);
        }
        EXPECT_EQ (untouched[0], 0.25f) << numSamples;
        EXPECT_EQ (untouched[1], -0.25f) << numSamples;
        EXPECT_EQ (withEmptyBlock->recordState.load(), 1) << numSamples;
        EXPECT_EQ (withEmptyBlock->recordCount.load(), recorded) << numSamples;

        auto a = sine (330.0f, 0.5f);
        auto b = a;
        renderInBlocks (*reference, a, p);
        renderInBlocks (*withEmptyBlock, b, p);
        EXPECT_TRUE (sameSamples (a, b)) << numSamples << " samples";
    }
}

TEST (BlockRoadEdgeCases, AnEmptyBlockStillReportsAFullRecording)
{
    auto engine = makePreparedEngine();
    const auto length = (int32_t) engine->recordBuffer.size();
    engine->recordCount.exchange (length);
    engine->recordState.exchange (1);
    float sample[2] = { 0.0f, 0.0f };
    const BlockParameters p;
    engine->process (&sample[0], &sample[1], 0, &p);
    EXPECT_EQ (engine->recordState.load(), 2);
    EXPECT_EQ (engine->recordCount.load(), length);
}

TEST (BlockRoadEdgeCases, ChordsPlayTheChromaticBankMaskedToTheKeyOrTheHeldChord)
{
    struct Case
    {
        const char* name;
        bool chords;
        int keyRoot, keyScale, heldMask;
        int classMask;
        float noiseTarget, boostTarget;
    };
    const Case cases[] = {
        // D major: D E F# G A B C#.
        { "no chord held, D major", true, 2, 1, 0, 0xAD6, 0.0f, 1.0f },
        // A minor pentatonic: A C D E G.
        { "no chord held, A minor pentatonic", true, 9, 7, 0, 0x295, 0.0f, 1.0f },
        { "C major triad held", true, 2, 1, 0x091, 0x091, 1.0f, 1.8f },
        { "bits above B are not pitch classes", true, 2, 1, 0xF091, 0x091, 1.0f, 1.8f },
        { "chords off ignores the held notes", false, 0, 0, 0x091, 0xFFF, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.chords = c.chords;
        p.keyRoot = c.keyRoot;
        p.keyScale = c.keyScale;
        p.heldMask = c.heldMask;
        StereoSignal block (64);
        renderInBlocks (*engine, block, p);

        EXPECT_EQ (engine->bloomBank.count, 49) << c.name; // every note from 48 to 96
        EXPECT_EQ (engine->bloomBank.classMask, c.classMask) << c.name;
        EXPECT_EQ (engine->bloomBank.noiseTarget, c.noiseTarget) << c.name;
        EXPECT_EQ (engine->bankBoostTarget, c.boostTarget) << c.name;
        EXPECT_EQ (engine->chordMask, c.chords ? c.classMask & c.heldMask : 0) << c.name;
        if (c.chords)
        {
            EXPECT_EQ (engine->root, 0) << c.name;
            EXPECT_EQ (engine->scale, 0) << c.name;
        }
    }
}

TEST (BlockRoadEdgeCases, TheGhostSwitchFadesOutChangesTheDryAtSilenceAndFadesBackIn)
{
    struct Case
    {
        float rate;
        bool from, to;
    };
    for (const auto& c : { Case { 48000.0f, false, true }, Case { 48000.0f, true, false }, Case { 44100.0f, false, true },
                           Case { 44100.0f, true, false } })
    {
        const std::string name = std::string (c.to ? "on" : "off") + " at " + std::to_string ((int) c.rate);
        const auto second = (size_t) c.rate;
        const auto fade = (size_t) std::ceil (0.008 * c.rate);
        // Switched while the old path has been running for 1.5 s, so that the late dry is no longer silence.
        const size_t switchAt = second + second / 2;
        auto engine = makePreparedEngine (c.rate);
        BlockParameters p;
        p.mix = 0.0f; // the dry alone, so the output is the dry path times the fade
        p.ghostOn = c.from;

        auto signal = noise (switchAt + 2 * second, 0.5f);
        const auto input = signal;
        const auto late = [&] (size_t i) { return i >= second ? input.left[i - second] : 0.0f; };
        renderRangeInBlocks (*engine, signal, 0, switchAt, p);
        p.ghostOn = c.to;
        renderRangeInBlocks (*engine, signal, switchAt, signal.size(), p);

        // Before the switch: the old dry at full level.
        for (size_t i = switchAt - 1000; i < switchAt; ++i)
            ASSERT_EQ (signal.left[i], c.from ? late (i) : input.left[i]) << name << " sample " << i;

        // The output falls to silence in 8 ms (a sample of float rounding aside) and never rises on the way.
        size_t silentAt = switchAt;
        while (silentAt < switchAt + 2 * fade && signal.left[silentAt] != 0.0f)
            ++silentAt;
        EXPECT_NEAR ((double) (silentAt - switchAt), (double) fade, 1.0) << name;
        float previousGain = 1.0f;
        for (size_t i = switchAt; i < silentAt; ++i)
        {
            const float source = c.from ? late (i) : input.left[i];
            if (std::abs (source) < 0.05f)
                continue;
            const float gain = signal.left[i] / source;
            ASSERT_LE (gain, previousGain + 1e-6f) << name << " sample " << i;
            ASSERT_GE (gain, 0.0f) << name << " sample " << i;
            previousGain = gain;
        }

        // Switched off, the undelayed dry comes back to full level over the next 8 ms.
        if (! c.to)
        {
            size_t fullAt = silentAt + 1;
            while (fullAt < switchAt + 3 * fade && signal.left[fullAt] != input.left[fullAt])
                ++fullAt;
            EXPECT_NEAR ((double) (fullAt - silentAt), (double) fade, 2.0) << name;
        }

        // From 16 ms on, the new dry at full level: one second late after switching on (silence at first, as the
        // rings start empty), the input itself after switching off.
        for (size_t i = switchAt + 2 * fade + 2; i < signal.size(); ++i)
        {
            const float expected = c.to ? (i >= switchAt + second ? input.left[i - second] : 0.0f) : input.left[i];
            ASSERT_EQ (signal.left[i], expected) << name << " sample " << i;
        }
    }
}

TEST (BlockRoadEdgeCases, TheToneTiltReturnsOnTheFirstBlockAfterAReset)
{
    for (float tone : { 1.0f, 0.5f, -0.5f, -1.0f })
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.mix = 1.0f;
        p.tone = tone;
        auto lead = noise (24000, 0.3f);
        renderInBlocks (*engine, lead, p);
        engine->reset();
        EXPECT_EQ (engine->toneHighGain.target, 1.0f);

        auto block = noise (512, 0.3f);
        renderInBlocks (*engine, block, p);
        const float lowDb = tone > 0.0f ? -3.0f * tone : 0.0f;
        const float highDb = tone * (tone > 0.0f ? 6.0f : 12.0f);
        EXPECT_NEAR (engine->toneLowGain.target, std::pow (10.0f, lowDb / 20.0f), 1e-6f) << "tone " << tone;
        EXPECT_NEAR (engine->toneHighGain.target, std::pow (10.0f, highDb / 20.0f), 1e-6f) << "tone " << tone;
        // The gains glide from unity toward the tilt.
        EXPECT_NE (engine->toneHighGain.value, 1.0f) << "tone " << tone;
        EXPECT_LT (std::abs (engine->toneHighGain.value - engine->toneHighGain.target), std::abs (1.0f - engine->toneHighGain.target))
            << "tone " << tone;
    }
}

TEST (BlockRoadEdgeCases, AHoveredMoonOutsideTheFourLetsEveryMoonTurnAtFullSpeed)
{
    for (int hovered : { -1, 4, 100, INT_MIN, INT_MAX })
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.hoveredMoon = 1;
        StereoSignal second (48000);
        renderInBlocks (*engine, second, p);
        ASSERT_LT (engine->focusWeights[1], 0.2f);

        p.hoveredMoon = hovered;
        renderInBlocks (*engine, second, p);
        renderInBlocks (*engine, second, p);
        for (int moon = 0; moon < VaelEngine::kNumMoons; ++moon)
            EXPECT_NEAR (engine->focusWeights[(size_t) moon], 1.0f, 0.002f) << "hovered " << hovered << " moon " << moon;
        EXPECT_EQ (engine->shimmer.focus, engine->focusWeights[1]) << "hovered " << hovered;
    }
}
