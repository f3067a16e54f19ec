/*
 * Tests the grain cloud by writing sound into its capture rings, letting timers or direct calls
 * start grains, and rendering them sample by sample. Captured sound has to come first, because a
 * grain reads behind the write position and is skipped when too little is there. The tests also
 * reach into the slots, ring positions and freeze position to check spawning, freezing, saving and
 * restoring a span, and the high-pass.
 */
#include "AllocationCounter.h"
#include "EngineFixture.h"
#include "GrainCloud.h"
#include "SignalMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
constexpr float kRate = 48000.0f;

// Gives each test a freshly prepared cloud at 48 kHz. The spawns draw from `random`, which starts
// from a fixed seed, so the grain counts and ranges checked below repeat from run to run.
struct CloudFixture : ::testing::Test
{
    std::unique_ptr<GrainCloud> cloud = std::make_unique<GrainCloud>();
    uint32_t random = 0x2f6b9a1du;

    void SetUp() override { cloud->prepare (kRate); }

    void captureNoise (int samples)
    {
        // The seed is local, so every call writes the same sequence from its beginning. Only the
        // cloud's positions carry on between calls.
        uint32_t noise = 12345u;
        for (int i = 0; i < samples; ++i)
            cloud->capture (vael::nextRandom (noise) - 0.5f);
    }

    // Runs the timers (and the rendering, which ages the grains) and counts the grains that start.
    void runTimers (const BlockParameters& p, bool frozen, int samples, int& longSpawns, int& sparkleSpawns,
                    const std::function<void (const Grain&)>& onSpawn = {})
    {
        longSpawns = sparkleSpawns = 0;
        for (int i = 0; i < samples; ++i)
        {
            // The order matters: a grain started here has age 0 until the render below ages it by
            // one. Looking at the slots in between therefore counts each grain exactly once, and
            // onSpawn sees its read position before it has moved.
            cloud->runSpawnTimers (p, frozen, random);
            for (const auto& g : cloud->grains)
                if (g.active && g.age == 0.0f)
                {
                    (g.kind == Grain::kLong ? longSpawns : sparkleSpawns) += 1;
                    if (onSpawn)
                        onSpawn (g);
                }
            float l = 0.0f, r = 0.0f;
            cloud->render (l, r);
        }
    }
};
} // namespace

TEST_F (CloudFixture, CaptureRingsHoldTheInputAndItsLowPassedCopies)
{
    // Four seconds at 48 kHz.
    EXPECT_EQ (cloud->captureLength, 192000);
    captureNoise (4800);
    EXPECT_EQ (cloud->totalWritten, 4800);
    EXPECT_EQ (cloud->captureWriteIndex, 4800);

    // Sample-to-sample differences measure the highs each ring keeps.
    double highs[3] = {};
    // Ring 0 holds the input, ring 1 a low-passed copy and ring 2 a still darker one. The first
    // 1000 samples are left out so the start of the filters does not count.
    for (int ring = 0; ring < 3; ++ring)
        for (int i = 1000; i < 4800; ++i)
        {
            const double d = cloud->captureRings[(size_t) ring][(size_t) i] - cloud->captureRings[(size_t) ring][(size_t) i - 1];
            highs[ring] += d * d;
        }
    EXPECT_LT (highs[1], 0.5 * highs[0]);
    EXPECT_LT (highs[2], 0.5 * highs[1]);

    captureNoise (192000); // wraps with the modulo
    // 4800 + 192000 = 196800 samples written, and 196800 modulo 192000 is 4800 again. The write
    // index wraps while totalWritten keeps counting, which lets positions in different laps be
    // told apart.
    EXPECT_EQ (cloud->captureWriteIndex, 4800);
    EXPECT_EQ (cloud->totalWritten, 196800);
}

TEST_F (CloudFixture, DefaultSettingsSpawnAtTheirAverageRates)
{
    // Four seconds fill the ring, so no spawn is skipped for want of sound and the counts reflect
    // the timers alone.
    captureNoise (4 * 48000);
    BlockParameters p; // glitter 0.6, swirl 0.4, bloom 0.6, massive 0
    cloud->setBlockRates (p);
    EXPECT_NEAR (cloud->getLongRate(), 0.76f * 18.0f, 1e-4f);
    EXPECT_NEAR (cloud->getSparkleRate(), 14.4f, 1e-4f);

    int longSpawns = 0, sparkleSpawns = 0;
    runTimers (p, false, 20 * 48000, longSpawns, sparkleSpawns);
    // About 274 long grains and 288 sparkles are expected in 20 seconds. The spacing is random, so
    // the tolerance of 0.7 per second allows 14 grains either way.
    EXPECT_NEAR (longSpawns / 20.0, 13.68, 0.7);
    EXPECT_NEAR (sparkleSpawns / 20.0, 14.4, 0.7);
}

TEST_F (CloudFixture, SparkleRateFollowsGlitterAndMassive)
{
    struct Case { float glitter; float massive; float rate; };
    // With glitter at 0, massive adds nothing up to 0.45 but 14 sparkles per second at 1. It also
    // lifts the rate at full glitter from 40 to 88, hence 14 + 88 = 102 when both are 1.
    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f }, Case { 0.0f, 0.45f, 0.0f }, Case { 1.0f, 0.0f, 40.0f }, Case { 1.0f, 1.0f, 14.0f + 88.0f },
                           Case { 0.0f, 1.0f, 14.0f } })
    {
        BlockParameters p;
        p.glitter = c.glitter;
        p.massive = c.massive;
        cloud->setBlockRates (p);
        EXPECT_NEAR (cloud->getSparkleRate(), c.rate, 1e-4f) << c.glitter << " " << c.massive;
    }

    // No sparkles at all below the 0.05 threshold.
    captureNoise (48000);
    BlockParameters p;
    p.glitter = 0.0f;
    cloud->setBlockRates (p);
    int longSpawns = 0, sparkleSpawns = 0;
    runTimers (p, false, 48000, longSpawns, sparkleSpawns);
    // Long grains starting in the same second show that the timers ran and had enough sound, so
    // the zero below is due to the rate.
    EXPECT_GT (longSpawns, 5);
    EXPECT_EQ (sparkleSpawns, 0);
}

TEST_F (CloudFixture, DetuneStaysWithinThirtyCentsAndPicksTheRingByRate)
{
    captureNoise (4 * 48000);
    BlockParameters p;
    p.swirl = 1.0f;
    p.massive = 1.0f;
    p.glitter = 1.0f;
    cloud->setBlockRates (p);
    int seen[3] = {};
    int longSpawns = 0, sparkleSpawns = 0;
    runTimers (p, false, 5 * 48000, longSpawns, sparkleSpawns, [&] (const Grain& g) {
        // Rounding the logarithm finds the nearest octave, and what remains is the detune. A rate
        // of 2.02 has a log2 of 1.014, so its octave is 2 and its detune 1200 · log2 (1.01), about
        // 17 cents.
        const float octave = std::exp2 (std::round (std::log2 (g.rate)));
        const float cents = 1200.0f * std::log2 (g.rate / octave);
        EXPECT_LE (std::abs (cents), 30.001f);
        // Reading faster than the recorded rate would fold the highs back as aliasing, so rate 2
        // reads the low-passed ring 1 and rate 4 the darker ring 2. Rates around 1 and below use
        // the unfiltered ring.
        const int expectedRing = octave == 4.0f ? 2 : (octave == 2.0f ? 1 : 0);
        EXPECT_EQ (g.ring, expectedRing) << g.rate;
        // Long grains never play two octaves up, and sparkles never play at the original pitch.
        if (g.kind == Grain::kLong)
            EXPECT_NE (octave, 4.0f);
        else
            EXPECT_NE (octave, 1.0f);
        seen[g.ring] += 1;
    });
    // The checks above run only when a grain starts, so each ring must have been used at least
    // once for them to mean anything.
    EXPECT_GT (seen[0], 0);
    EXPECT_GT (seen[1], 0);
    EXPECT_GT (seen[2], 0);
}

TEST_F (CloudFixture, FrozenGrainsReadTheLastThreeSecondsAndEndBeforeTheFreeze)
{
    captureNoise (5 * 48000);
    cloud->markFreeze();
    const int64_t freeze = cloud->freezePosition;
    BlockParameters p;
    p.bloom = 1.0f;
    p.swirl = 1.0f;
    p.glitter = 1.0f;
    cloud->setBlockRates (p);
    int longSpawns = 0, sparkleSpawns = 0;
    runTimers (p, true, 3 * 48000, longSpawns, sparkleSpawns, [&] (const Grain& g) {
        // A grain covers rate · length samples of the ring: 4000 samples at rate 2 read 8000, so
        // it has to start that much earlier. Here the freeze is at 240000, so reads must start at
        // 96000 or later and end by 239985.
        const double end = g.readPosition + (double) g.rate * (double) g.length;
        EXPECT_GE (g.readPosition, (double) (freeze - 3 * 48000));
        EXPECT_LE (end, (double) (freeze - 15));
    });
    EXPECT_GT (longSpawns, 30);
    EXPECT_GT (sparkleSpawns, 30);
    // Spawning and rendering only read, so the write position is still where the freeze was
    // marked.
    EXPECT_EQ (cloud->totalWritten, freeze);
}

TEST_F (CloudFixture, TooLittleCapturedSkipsTheSpawn)
{
    captureNoise (100); // a long grain needs thousands of samples behind it
    BlockParameters p;
    cloud->setBlockRates (p);
    int longSpawns = 0, sparkleSpawns = 0;
    runTimers (p, false, 1, longSpawns, sparkleSpawns);
    EXPECT_EQ (longSpawns + sparkleSpawns, 0);
    EXPECT_EQ (cloud->activeGrainCount(), 0);
}

TEST_F (CloudFixture, SpawnTakesTheFirstFreeSlotAndStopsWhenAllAreTaken)
{
    captureNoise (4 * 48000);
    BlockParameters p;
    // Nothing is rendered between the spawns, so no grain can end and the slots fill strictly in
    // order.
    for (int i = 0; i < GrainCloud::kMaxGrains; ++i)
    {
        cloud->spawnGrain (Grain::kLong, p, false, random);
        ASSERT_EQ (cloud->activeGrainCount(), i + 1);
        ASSERT_TRUE (cloud->grains[(size_t) i].active);
    }
    // Clearing the flag frees a slot in the middle, which the next spawn must find instead of
    // looking only past the last one.
    cloud->grains[40].active = false;
    cloud->spawnGrain (Grain::kSparkle, p, false, random);
    EXPECT_TRUE (cloud->grains[40].active);
    EXPECT_EQ (cloud->grains[40].kind, Grain::kSparkle);

    const uint32_t before = random;
    cloud->spawnGrain (Grain::kLong, p, false, random); // full: nothing drawn
    // An unchanged generator state shows that the full cloud gives up before drawing any of the
    // grain's random values.
    EXPECT_EQ (random, before);
}

TEST_F (CloudFixture, TheLastSlotStillSoundsWhenTheSlotsBeforeItEnd)
{
    captureNoise (4 * 48000);
    BlockParameters p;
    for (int i = 0; i < GrainCloud::kMaxGrains; ++i)
        cloud->spawnGrain (Grain::kLong, p, false, random);
    ASSERT_EQ (cloud->activeGrainCount(), GrainCloud::kMaxGrains);
    // One active grain now sits in the highest slot. A render that looked at only as many slots as
    // there are active grains would stop after slot 0 and miss it.
    for (int i = 0; i < GrainCloud::kMaxGrains - 1; ++i)
        cloud->grains[(size_t) i].active = false;

    // Only the grain in the last slot is left: it must play to its end, and sound while it does.
    const Grain& last = cloud->grains[(size_t) GrainCloud::kMaxGrains - 1];
    // Age goes up by one per render and the grain ends once it reaches the length, so a fractional
    // length rounds up: 4000.5 takes 4001 renders, the last of them at age 4000.
    const auto length = (int) std::ceil (last.length);
    double energy = 0.0;
    for (int i = 0; i < length; ++i)
    {
        ASSERT_TRUE (last.active) << i;
        ASSERT_EQ (last.age, (float) i);
        float l = 0.0f, r = 0.0f;
        cloud->render (l, r);
        energy += (double) l * l + (double) r * r;
    }
    EXPECT_FALSE (last.active);
    EXPECT_GT (energy, 0.0);

    // With every slot free again the next grain takes the first one, and is rendered there.
    cloud->spawnGrain (Grain::kSparkle, p, false, random);
    ASSERT_TRUE (cloud->grains[0].active);
    float l = 0.0f, r = 0.0f;
    cloud->render (l, r);
    EXPECT_EQ (cloud->grains[0].age, 1.0f);
}

TEST_F (CloudFixture, AGrainReadsItsPositionModuloTheRingEvenLapsBehind)
{
    // Writes 385000 samples, two full laps of 192000 and 1000 more, so the sound around ring
    // position 5.5 is from the newest lap.
    captureNoise (2 * cloud->captureLength + 1000);
    Grain near;
    near.active = true;
    near.length = 4000.0f;
    near.gain = 1.0f;
    near.rate = 1.5f;
    // Position 384005.5 modulo 192000 is 5.5. At rate 1.5 the 100 renders move it by 150 samples,
    // so it stays behind the write position, and the half makes the read fall between two samples.
    near.readPosition = 2.0 * cloud->captureLength + 5.5; // in the write position's lap
    Grain behind = near;
    behind.readPosition = 5.5; // two laps back: the same samples of the ring
    for (int i = 0; i < 100; ++i)
    {
        float nearLeft = 0.0f, nearRight = 0.0f, behindLeft = 0.0f, behindRight = 0.0f;
        cloud->renderGrain (near, nearLeft, nearRight);
        cloud->renderGrain (behind, behindLeft, behindRight);
        ASSERT_EQ (nearLeft, behindLeft) << i;
        ASSERT_EQ (nearRight, behindRight) << i;
        // Without this, two silent grains would pass the comparison. The very first sample is
        // exempt.
        if (i > 0)
            ASSERT_NE (nearLeft, 0.0f) << i;
    }
}

TEST_F (CloudFixture, SparklePansGlideOnlyWithMassiveAboveTheKnee)
{
    captureNoise (4 * 48000);
    for (float massive : { 0.45f, 1.0f })
    {
        BlockParameters p;
        p.massive = massive;
        float travel = 0.0f;
        for (int i = 0; i < 50; ++i)
        {
            // Emptying the cloud first puts the new grain in slot 0, where the next lines look for
            // it.
            cloud->switchOffGrains();
            cloud->spawnGrain (Grain::kSparkle, p, false, random);
            const Grain& g = cloud->grains[0];
            ASSERT_TRUE (g.active);
            // Pans keep constant power: the squares of the two gains add up to 1 at both ends of
            // the glide.
            EXPECT_NEAR (g.startLeft * g.startLeft + g.startRight * g.startRight, 1.0f, 1e-5f);
            EXPECT_NEAR (g.endLeft * g.endLeft + g.endRight * g.endRight, 1.0f, 1e-5f);
            travel += std::abs (g.endLeft - g.startLeft);
        }
        if (massive <= 0.45f)
            EXPECT_EQ (travel, 0.0f);
        else
            EXPECT_GT (travel, 5.0f);
    }
}

TEST_F (CloudFixture, CopyFrozenSpanTakesWhatWasWrittenOldestFirst)
{
    struct Case { int written; int32_t count; };
    for (const auto& c : { Case { 30000, 30000 }, Case { 5 * 48000, 144000 } })
    {
        // Starts the write position at zero again, so the second case does not count the samples
        // of the first.
        cloud->reset();
        captureNoise (c.written);
        cloud->markFreeze();
        // The caller provides the storage, and count then says how much of it holds sound. At most
        // three seconds are taken, 144000 samples at this rate.
        FrozenBuffer buffer;
        buffer.samples.assign (144016, 0.0f);
        cloud->copyFrozenSpan (buffer, 57);
        EXPECT_EQ (buffer.count, c.count);
        EXPECT_EQ (buffer.root, 57);
        EXPECT_EQ (buffer.rate, kRate);
        EXPECT_TRUE (buffer.captured);
        const int64_t newest = cloud->freezePosition - 1;
        EXPECT_EQ (buffer.samples[(size_t) c.count - 1], cloud->captureRings[0][(size_t) (newest % cloud->captureLength)]);
        // With 240000 written, the newest sample is 239999, at ring index 47999, and the oldest of
        // the 144000 is 96000. The copy thus crosses the end of the ring once.
        EXPECT_EQ (buffer.samples[0], cloud->captureRings[0][(size_t) ((newest - c.count + 1) % cloud->captureLength)]);
    }
}

TEST_F (CloudFixture, RestoreResamplesTheSpanToTheEngineRate)
{
    FrozenBuffer buffer;
    buffer.samples.resize (132316);
    for (size_t i = 0; i < buffer.samples.size(); ++i)
        buffer.samples[i] = std::sin (6.2831853f * 441.0f * (float) i / 44100.0f);
    buffer.count = 132316;
    buffer.rate = 44100.0f;
    buffer.root = 69;
    // Older sound in the rings must be replaced, not added to: the positions below are n and not n
    // + 1000.
    captureNoise (1000);

    ASSERT_TRUE (cloud->restoreFrozen (buffer));
    // Three seconds keep their duration at the new rate: 132316 · 48000 / 44100 = 144017.4, cut to
    // 144017 samples. That is less than one lap, so the write index equals n as well.
    const int64_t n = (int64_t) (48000.0 * 132316.0 / 44100.0);
    EXPECT_EQ (cloud->totalWritten, n);
    EXPECT_EQ (cloud->freezePosition, n);
    EXPECT_EQ (cloud->captureWriteIndex, (int32_t) n);
    EXPECT_TRUE (buffer.captured);
    // The same 441 Hz at the new rate, and silence after the span.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (cloud->captureRings[0][(size_t) i], std::sin (6.2831853f * 441.0f * (float) i / 48000.0f), 2e-3f) << i;
    EXPECT_EQ (cloud->captureRings[0][(size_t) n + 10], 0.0f);
    EXPECT_NEAR (cloud->captureRings[1][20000], cloud->captureRings[0][20000], 0.05f); // 441 Hz passes the low-passes
}

TEST_F (CloudFixture, RestoreOfAnUnusableSpanChangesNothing)
{
    captureNoise (1000);
    struct Case { int32_t count; float rate; size_t stored; };
    // NaN needs its own case because every ordered comparison with it is false. One sample at a
    // rate of 1e9 would become 0.00005 samples at 48 kHz, which is none, and the last case claims
    // 100 samples but stores nothing.
    for (const auto& c : { Case { 0, 48000.0f, 100 }, Case { -5, 48000.0f, 100 }, Case { 100, 0.0f, 100 }, Case { 100, NAN, 100 },
                           Case { 1, 1.0e9f, 100 }, Case { 100, 48000.0f, 0 } })
    {
        FrozenBuffer buffer;
        buffer.samples.assign (c.stored, 0.5f);
        buffer.count = c.count;
        buffer.rate = c.rate;
        EXPECT_FALSE (cloud->restoreFrozen (buffer)) << c.count << " " << c.rate;
        // All cases share one cloud, so a change made by a refused restore would still show in the
        // cases after it.
        EXPECT_EQ (cloud->totalWritten, 1000);
        EXPECT_FALSE (buffer.captured);
    }

    // A count beyond the stored samples reads only what is there.
    FrozenBuffer buffer;
    buffer.samples.assign (500, 0.25f);
    buffer.count = 100000;
    buffer.rate = 48000.0f;
    ASSERT_TRUE (cloud->restoreFrozen (buffer));
    EXPECT_EQ (cloud->totalWritten, 500);
}

TEST_F (CloudFixture, HighPassRemovesDcAndFollowsMassive)
{
    auto settle = [this] {
        float l = 0.0f, r = 0.0f;
        // One second of constant input, with opposite signs so that each channel has to settle by
        // itself.
        for (int i = 0; i < 48000; ++i)
            cloud->highPass (1.0f, -1.0f, l, r);
        return std::abs (l) + std::abs (r);
    };
    EXPECT_LT (settle(), 1e-5f);

    // One sample of a unit step shows the coefficient: 1 - c.
    auto firstStepSample = [this] {
        // The reset clears the filter's memory and also applies the coefficient designed just
        // before. Otherwise the glide to a new cutoff would hide it in the first sample.
        cloud->reset();
        float l = 0.0f, r = 0.0f;
        cloud->highPass (1.0f, 1.0f, l, r);
        return l;
    };
    cloud->designHighPass (0.0f);
    // The filter subtracts a one-pole low-pass from its input. From rest, a step of 1 moves that
    // low-pass to c, which leaves 1 - c. The cutoff is 140 Hz with massive at 0 and 60 Hz at 1.
    EXPECT_NEAR (firstStepSample(), 1.0f - vael::cutoffCoefficient (140.0f, kRate), 1e-6f);
    cloud->designHighPass (1.0f);
    EXPECT_NEAR (firstStepSample(), 1.0f - vael::cutoffCoefficient (60.0f, kRate), 1e-6f);
}

TEST_F (CloudFixture, RenderingAllocatesNothingAndEndsEveryGrain)
{
    captureNoise (4 * 48000);
    BlockParameters p;
    p.glitter = 1.0f;
    cloud->setBlockRates (p);
    std::size_t allocations = 0;
    {
        // The scope covers spawning as well as rendering, since runTimers does both for every
        // sample.
        testing_support::AllocationScope scope;
        int longSpawns = 0, sparkleSpawns = 0;
        runTimers (p, false, 48000, longSpawns, sparkleSpawns);
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
    // No timers run here, so no grain is added, and one more second is long enough for all the
    // sounding ones to end.
    for (int i = 0; i < 48000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        cloud->render (l, r);
    }
    EXPECT_EQ (cloud->activeGrainCount(), 0);
}

TEST_F (CloudFixture, HighPassGlidesToANewMassiveWithoutABend)
{
    // A low sine near the cutoff, with "massive" thrown from 0 to 1 at once halfway.
    testing_support::StereoSignal out (96000);
    cloud->designHighPass (0.0f);
    for (size_t i = 0; i < out.size(); ++i)
    {
        if (i == 48000)
            cloud->designHighPass (1.0f);
        // At 100 Hz, between the two cutoffs of 140 and 60 Hz, the sine's level and phase depend
        // clearly on the coefficient, so a jump in it would show.
        const float x = 0.3f * std::sin (6.2831853f * 100.0f * (float) i / kRate);
        cloud->highPass (x, x, out.left[i], out.right[i]);
    }
    using testing_support::largestSecondDifference;
    // The second difference grows large where a curve bends sharply. The steady level comes from
    // the later half of each second, away from the start and the change, and the 2000 samples
    // after the change may exceed it by half at most.
    const float steady = std::max (largestSecondDifference (out, 24000, 48000), largestSecondDifference (out, 72000, 96000));
    EXPECT_LT (largestSecondDifference (out, 48000, 50000), 1.5f * steady);
}
