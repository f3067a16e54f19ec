// The octave shifter and the shimmer and deep moons built on it.
#include "DeepMoon.h"
#include "EngineFixture.h"
#include "OctaveShifter.h"
#include "ShimmerMoon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace testing_support;

namespace
{
constexpr float kRate = 48000.0f;

// Power of x at one frequency (Goertzel).
double powerAt (const std::vector<float>& x, float frequencyHz, float rate = kRate)
{
    // Angle advanced per sample, so at 48000 Hz a 440 Hz probe gives about 0.0576 radians.
    const double w = 2.0 * 3.14159265358979 * frequencyHz / rate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (float v : x)
    {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // Squared magnitude from the last two states, not divided by the length. Results are
    // comparable only between signals with the same number of samples.
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// Looks at what the delay lines store rather than at the reverb's output, and compares with exact
// zero, so the faintest leftover counts as sound.
bool linesAreSilent (const FdnReverb& reverb)
{
    for (int i = 0; i < FdnReverb::kNumLines; ++i)
        for (float v : reverb.getLine (i).data)
            if (v != 0.0f)
                return false;
    return true;
}
} // namespace

// A constant has no pitch to shift, so any ripple would come from the shifter's own reading and
// blending. The first 8000 samples are left out while it fills.
TEST (OctaveShifter, AConstantInputComesOutUnchanged)
{
    OctaveShifter shifter;
    shifter.prepare (0.07f * kRate);
    for (int i = 0; i < 20000; ++i)
    {
        const float up = shifter.shiftUp (0.5f);
        if (i > 8000)
            ASSERT_NEAR (up, 0.5f, 1e-6f) << "sample " << i;
    }
    // Clears the 0.5 left by the upward pass, so the downward pass starts empty and must settle on
    // its own constant.
    shifter.reset();
    for (int i = 0; i < 20000; ++i)
    {
        const float down = shifter.shiftDown (-0.25f);
        if (i > 8000)
            ASSERT_NEAR (down, -0.25f, 1e-6f) << "sample " << i;
    }
}

TEST (OctaveShifter, ShiftsASineAnOctaveUpOrDown)
{
    for (bool up : { true, false })
    {
        OctaveShifter shifter;
        shifter.prepare (0.11f * kRate);
        std::vector<float> out;
        for (int i = 0; i < 96000; ++i)
        {
            const float x = 0.5f * std::sin (6.283185307f * 440.0f * (float) i / kRate);
            const float y = up ? shifter.shiftUp (x) : shifter.shiftDown (x);
            // Dropping the first half second leaves 72000 samples, in which 220, 440 and 880 Hz
            // complete 330, 660 and 1320 whole cycles. The probes therefore barely leak into each
            // other.
            if (i >= 24000)
                out.push_back (y);
        }
        const double target = powerAt (out, up ? 880.0f : 220.0f);
        EXPECT_GT (target, 10.0 * powerAt (out, 440.0f)) << (up ? "up" : "down");
    }
}

// One instance runs through all the rows, so each setParameters call must fully replace the result
// of the one before. Height 2 keeps 0.55 at both amounts, while heights 0 and 1 fall with the
// amount.
TEST (ShimmerMoon, ClimbKeepsItsFeedbackWhileTheOtherHeightsFollowTheAmount)
{
    ShimmerMoon shimmer;
    shimmer.prepare (kRate);
    struct Case { float amount; int height; float feedback; bool twoOctaves; };
    const Case cases[] = {
        { 1.0f, 0, 0.55f, false }, { 1.0f, 1, 0.55f, true }, { 1.0f, 2, 0.55f, false },
        { 0.5f, 0, 0.25f + 0.3f * std::pow (0.5f, 2.5f), false },
        { 0.5f, 1, 0.25f + 0.3f * std::pow (0.5f, 2.5f), true },
        { 0.5f, 2, 0.55f, false },
    };
    for (const auto& c : cases)
    {
        shimmer.setParameters (c.amount, c.height, 120.0);
        EXPECT_NEAR (shimmer.getFeedback(), c.feedback, 1e-6f) << c.amount << " " << c.height;
        // Repeats the check with plain numbers, so a mistake in the table's formula can't hide:
        // 0.25 + 0.3 * 0.1768 is about 0.303.
        EXPECT_NEAR (shimmer.getFeedback(), c.amount == 0.5f && c.height < 2 ? 0.303f : 0.55f, 1e-3f);
        EXPECT_EQ (shimmer.isTwoOctaves(), c.twoOctaves);
    }
}

// The two amounts lie on either side of 0.048. The lower must give exact zero after a second of
// noise, and the higher shows that the same noise can be heard.
TEST (ShimmerMoon, AVerySmallAmountNeverSounds)
{
    for (float amount : { 0.04f, 0.06f })
    {
        ShimmerMoon shimmer;
        shimmer.prepare (kRate);
        shimmer.setParameters (amount, 0, 120.0);
        uint32_t seed = 9u;
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < 48000; ++i)
            shimmer.process (0.8f * (2.0f * vael::nextRandom (seed) - 1.0f), left, right);
        if (amount < 0.048f)
            EXPECT_EQ (left + right, 0.0f);
        else
            EXPECT_NE (left + right, 0.0f);
    }
}

// The long tail appears with dryOnly both on and off, which ties the silent reverb to the flag and
// not to the tail.
TEST (DeepMoon, SubAndTheMassiveInstanceSendNothingThroughTheReverb)
{
    struct Case { int tail; bool dryOnly; bool reverbSilent; };
    const Case cases[] = {
        { DeepMoon::kSub, false, true },
        { DeepMoon::kLong, true, true },
        { DeepMoon::kRumble, true, true },
        { DeepMoon::kLong, false, false },
    };
    for (const auto& c : cases)
    {
        DeepMoon deep;
        deep.dryOnly = c.dryOnly;
        deep.prepare (kRate);
        deep.setParameters (1.0f, c.tail, 120.0);
        uint32_t seed = 21u;
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < 24000; ++i)
            deep.process (0.5f * (2.0f * vael::nextRandom (seed) - 1.0f), left, right);
        EXPECT_TRUE (std::isfinite (left) && std::isfinite (right));
        EXPECT_EQ (linesAreSilent (deep.getReverb()), c.reverbSilent) << "tail " << c.tail << " dryOnly " << c.dryOnly;
        // Keeps a moon that does nothing at all from passing the silent rows.
        EXPECT_GT (deep.level, 0.0f);
    }
}

// "Sub" does not run the reverb, so without care a tail that sounded before it would wait there and come back
// whenever another tail is chosen, however long ago it was played.
TEST (DeepMoon, LeavingSubAfterSilenceBringsNoOldTailBack)
{
    DeepMoon deep;
    deep.prepare (kRate);
    // Returns the largest absolute sample of either channel. The moon is captured by reference, so
    // whatever it holds carries over from one call to the next; only the sine's phase restarts.
    const auto run = [&deep] (int tail, float seconds, float amplitude) {
        deep.setParameters (1.0f, tail, 120.0);
        float largest = 0.0f;
        for (int i = 0; i < (int) (seconds * kRate); ++i)
        {
            float l = 0.0f, r = 0.0f;
            deep.process (amplitude * std::sin (6.2831853f * 220.0f * (float) i / kRate), l, r);
            largest = std::max ({ largest, std::abs (l), std::abs (r) });
        }
        return largest;
    };
    // The later silence proves something only if a loud tail was really stored first, so both
    // conditions stop the test when they fail.
    ASSERT_GT (run (DeepMoon::kLong, 2.0f, 0.5f), 0.1f);
    ASSERT_FALSE (linesAreSilent (deep.getReverb()));
    run (DeepMoon::kSub, 20.0f, 0.0f);
    EXPECT_LT (run (DeepMoon::kLong, 2.0f, 0.0f), 1e-6f);

    // Back on "Sub" and out again at once, the next tail still sounds from what it is given.
    run (DeepMoon::kSub, 0.1f, 0.5f);
    EXPECT_GT (run (DeepMoon::kShort, 1.0f, 0.5f), 0.1f);
}

// A float counter of seconds would stick at 512, where neighbouring values lie 6.1e-5 apart and a
// step of 2.1e-5 rounds away. Ten minutes is long enough to pass that point.
TEST (DeepMoon, TheRumbleKeepsMovingAfterTenMinutes)
{
    RumbleWobble wobble;
    const int samples = 10 * 60 * 48000;
    for (int i = 0; i < samples; ++i)
        wobble.advance (1.0 / 48000.0);
    // The closed form that the step-by-step sum must match: sines of 0.071 and 0.17 Hz whose
    // weights add up to 1, so the value stays between 0.44 and 1.0.
    const auto expected = [] (double t) {
        return 0.72 + 0.28 * (0.4 * std::sin (0.4461062 * t + 1.0) + 0.6 * std::sin (1.0681416 * t));
    };
    EXPECT_NEAR (wobble.value(), expected (600.0), 1e-4);

    // Over a tenth of a second it still moves as it did at the start.
    const float before = wobble.value();
    for (int i = 0; i < 4800; ++i)
        wobble.advance (1.0 / 48000.0);
    EXPECT_NEAR (wobble.value() - before, (float) (expected (600.1) - expected (600.0)), 1e-4f);
    // The expected change is about 0.018, so this bound catches a wobble that has come to a stop.
    EXPECT_GT (std::abs (wobble.value() - before), 1e-3f);
}

// Each case gets its own engine and keeps it for three stages: a second of noise with the moon on,
// ten seconds of silence with it off, then four of silence with it on. Sound in the last stage
// could only have been stored in the first.
TEST (Moons, SwitchedBackOnNoneReplaysWhatItHeldBefore)
{
    struct Case
    {
        const char* name;
        std::function<void (BlockParameters&, float)> setAmount;
    };
    const Case cases[] = {
        { "echo", [] (BlockParameters& p, float a) { p.echo = a; } },
        { "shimmer", [] (BlockParameters& p, float a) { p.shimmer = a; p.shimmerHeight = 2; } },
        { "deep", [] (BlockParameters& p, float a) { p.deep = a; p.deepTail = DeepMoon::kLong; } },
    };
    for (const auto& c : cases)
    {
        auto engine = makePreparedEngine();
        BlockParameters p;
        p.mix = 0.0f;
        c.setAmount (p, 1.0f);
        auto heard = noise (48000, 0.8f);
        renderInBlocks (*engine, heard, p);
        c.setAmount (p, 0.0f);
        StereoSignal off (10 * 48000); // long enough to ring out and rest
        renderInBlocks (*engine, off, p);
        c.setAmount (p, 1.0f);
        StereoSignal on (4 * 48000);
        renderInBlocks (*engine, on, p);
        // Exact zero, because even a strongly decayed remainder would be a replay.
        EXPECT_EQ (peak (on), 0.0f) << c.name;
    }
}
