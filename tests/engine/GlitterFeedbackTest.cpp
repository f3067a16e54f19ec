/*
 * Drives the glitter feedback on its own, without the engine. The gain is set from the block
 * parameters by setGain after prepare, and process then takes a stereo pair and returns one
 * shifted sample. The tests check that gain, the octave shift at three sample rates, and that
 * reset leaves no sound behind.
 */
#include "EngineFixture.h"
#include "GlitterFeedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testing_support::goertzelPower;

TEST (GlitterFeedback, GainFollowsGlitterAndBloom)
{
    struct Case { float glitter; float bloom; float gain; };
    GlitterFeedback glitter;
    glitter.prepare (48000.0f);
    for (const auto& c : { Case { 0.0f, 0.0f, 0.06f }, Case { 1.0f, 1.0f, 0.45f }, Case { 0.6f, 0.6f, 0.318f * 0.8f } })
    {
        BlockParameters p;
        p.glitter = c.glitter;
        p.bloom = c.bloom;
        glitter.setGain (p);
        EXPECT_NEAR (glitter.getGain(), c.gain, 1e-6f);
    }
}

TEST (GlitterFeedback, ShiftsTheReverbAnOctaveUp)
{
    for (float fs : { 44100.0f, 48000.0f, 96000.0f })
    {
        GlitterFeedback glitter;
        glitter.prepare (fs);
        BlockParameters p;
        p.glitter = 1.0f;
        p.bloom = 1.0f;
        glitter.setGain (p);
        std::vector<float> out ((size_t) fs);
        for (size_t i = 0; i < out.size(); ++i)
        {
            const float x = 0.5f * std::sin (6.2831853f * 1500.0f * (float) i / fs);
            out[i] = glitter.process (x, x);
        }
        // The first quarter is left out, so the start-up of the shifter does not count in either
        // power.
        const size_t begin = out.size() / 4;
        const double up = goertzelPower (out, begin, out.size(), 3000.0, fs);
        const double same = goertzelPower (out, begin, out.size(), 1500.0, fs);
        EXPECT_GT (up, 30.0 * same) << fs;
        // 0.45 of a sine of 0.5, the two crossfaded taps adding to about full level.
        EXPECT_GT (up, 0.5 * 0.25 * 0.225 * 0.225) << fs;
    }
}

TEST (GlitterFeedback, SilenceStaysZeroAndResetClears)
{
    GlitterFeedback glitter;
    glitter.prepare (48000.0f);
    BlockParameters p;
    glitter.setGain (p);
    for (int i = 0; i < 4800; ++i)
        glitter.process (0.3f, -0.1f);
    glitter.reset();
    EXPECT_EQ (glitter.getFeedback(), 0.0f);
    // A full second of silence gives any sample left over from before the reset time to come out.
    for (int i = 0; i < 48000; ++i)
        ASSERT_EQ (glitter.process (0.0f, 0.0f), 0.0f) << i;
}
