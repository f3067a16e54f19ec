// Absurd input and poisoned state: the output stays finite and the engine comes back by itself.
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace testing_support;

namespace
{
constexpr float kRate = 48000.0f;
constexpr float kToneAmplitude = 0.316f; // -10 dBFS

BlockParameters everyMoonMassiveAndFreeze()
{
    BlockParameters p;
    p.echo = p.shimmer = p.deep = p.ghost = 1.0f;
    p.ghostOn = true;
    p.massive = 1.0f;
    p.freeze = true;
    return p;
}

constexpr size_t kBurstLength = (size_t) (0.2f * kRate);

// 0.2 s of noise at the burst amplitude, then two seconds of the sine.
StereoSignal burstThenSine (float burst)
{
    auto signal = noise (kBurstLength, burst);
    const auto tone = sine (440.0f, 2.0f, kRate, kToneAmplitude);
    signal.left.insert (signal.left.end(), tone.left.begin(), tone.left.end());
    signal.right.insert (signal.right.end(), tone.right.begin(), tone.right.end());
    return signal;
}

// The 440 Hz power of both channels over [from, from + 0.5 s), and the left channel's level there.
struct Window
{
    double tonePower = 0.0;
    float level = 0.0f;
};

Window windowAt (const StereoSignal& s, size_t begin)
{
    const size_t end = begin + (size_t) (0.5f * kRate);
    return { goertzelPower (s.left, begin, end, 440.0) + goertzelPower (s.right, begin, end, 440.0), rms (s.left, begin, end) };
}

// The window starting 1.5 s into the sine sounds as it does from an engine that never heard the burst.
void expectSoundsAsIfNothingHappened (const StereoSignal& heard, size_t toneStart, const BlockParameters& p)
{
    auto clean = sine (440.0f, (float) (heard.size() - toneStart) / kRate, kRate, kToneAmplitude);
    auto reference = makePreparedEngine();
    renderInBlocks (*reference, clean, p);
    const auto expected = windowAt (clean, (size_t) (1.5f * kRate));
    const auto got = windowAt (heard, toneStart + (size_t) (1.5f * kRate));
    ASSERT_GT (expected.tonePower, 0.0);
    EXPECT_GT (got.tonePower / expected.tonePower, 0.5);
    EXPECT_LT (got.tonePower / expected.tonePower, 2.0);
    EXPECT_GT (got.level / expected.level, 0.7f);
    EXPECT_LT (got.level / expected.level, 1.4f);
}
} // namespace

TEST (ExtremeInput, AnAbsurdBurstComesOutSilentAndTheSineAfterItSoundsAgain)
{
    // Far beyond +60 dBFS, at 1e30 as an unstable plug-in on its way to infinity emits, or just past it.
    for (const auto& settings : { BlockParameters {}, everyMoonMassiveAndFreeze() })
        for (float burst : { 1e30f, 2000.0f })
        {
            SCOPED_TRACE (testing::Message() << "burst " << burst << ", freeze " << settings.freeze);
            auto p = settings;
            p.mix = 1.0f; // the tail alone
            auto signal = burstThenSine (burst);
            auto engine = makePreparedEngine();
            renderInBlocks (*engine, signal, p);
            ASSERT_TRUE (allFinite (signal));
            EXPECT_EQ (peak (signal, 0, kBurstLength), 0.0f);
            expectSoundsAsIfNothingHappened (signal, kBurstLength, p);
        }
}

TEST (ExtremeInput, LoudInputBelowTheCeilingKeepsSounding)
{
    BlockParameters p;
    p.mix = 1.0f;
    auto signal = burstThenSine (500.0f);
    auto engine = makePreparedEngine();
    renderInBlocks (*engine, signal, p);
    EXPECT_TRUE (allFinite (signal));
    EXPECT_GT (peak (signal, 0, kBurstLength), 0.1f);
}

TEST (ExtremeInput, APoisonedStateGivesOneSilentBlockThenTheSoundComesBack)
{
    BlockParameters p;
    p.mix = 1.0f;
    auto engine = makePreparedEngine();
    auto warmUp = sine (440.0f, 1.0f, kRate, kToneAmplitude);
    renderInBlocks (*engine, warmUp, p);
    engine->velocity[69] = 0.8f; // a key held on MIDI
    engine->heldCount[69] = 1;

    // Something inside goes non-finite: the resonator of the note that sounds.
    auto& bank = engine->bloomBank;
    for (int i = 0; i < bank.count; ++i)
        if (bank.resonators.note[(size_t) i] == 69)
            bank.resonators.y1[(size_t) i] = std::numeric_limits<float>::quiet_NaN();

    auto tone = sine (440.0f, 2.5f, kRate, kToneAmplitude);
    renderInBlocks (*engine, tone, p);
    ASSERT_TRUE (allFinite (tone));
    EXPECT_EQ (peak (tone, 0, 512), 0.0f);
    EXPECT_GT (peak (tone, 512), 0.0f);
    for (float x : engine->scopeRing)
        ASSERT_TRUE (std::isfinite (x));
    expectSoundsAsIfNothingHappened (tone, 0, p);
    // Only the sound started again: the key is still held.
    EXPECT_EQ (engine->velocity[69], 0.8f);
    EXPECT_EQ (engine->heldCount[69], 1);
}
