// Play voices: pitch against the play root, grains inside the frozen span, and entering and leaving play mode.
#include "AllocationCounter.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <climits>

using namespace testing_support;

namespace
{
// Every rig and buffer in these tests runs at this rate, so a second is 48000 samples and a
// frequency measured in cycles per sample converts with the same constant.
constexpr float kRate = 48000.0f;

// A grain cloud frozen on a tone in all three rings.
struct FrozenTone
{
    // Held by pointer, so a const FrozenTone still hands out a cloud that can be changed: render
    // calls setBlockRates on it through a const reference.
    std::unique_ptr<GrainCloud> cloud = std::make_unique<GrainCloud>();

    FrozenTone (float hz, float secondsWritten)
    {
        cloud->prepare (kRate);
        // A time longer than the ring is cut to the ring's length, which keeps the loop below from
        // writing past the end.
        const auto written = std::min ((int64_t) (secondsWritten * kRate), (int64_t) cloud->captureLength);
        for (auto& ring : cloud->captureRings)
            for (int64_t i = 0; i < written; ++i)
                ring[(size_t) i] = 0.5f * std::sin (6.283185307f * hz * (float) i / kRate);
        // Both counters stand just past the last written sample, so the frozen span ends exactly
        // where the tone does.
        cloud->freezePosition = cloud->totalWritten = written;
    }
};

// Drives PlayVoices with no engine around it. The rig owns what an engine would otherwise pass in:
// the block parameters, the random state and the note stamp, all of which carry over from one
// render call to the next.
struct VoiceRig
{
    PlayVoices voices;
    BlockParameters p;
    uint32_t random = 0x2f6b9a1du;
    int64_t stamp = 0;

    VoiceRig()
    {
        voices.prepare (kRate, 0.12f, 0.5f);
        p.swirl = 0.0f;
        p.glitter = 0.0f; // no sparkles, an octave or two above
    }

    // Renders; reports each grain on the sample it starts.
    template <typename OnNewGrain>
    std::vector<float> render (float seconds, const FrozenTone& tone, OnNewGrain&& onNewGrain)
    {
        // Done once per call, before any sample, because a test may change p between two renders.
        tone.cloud->setBlockRates (p);
        std::vector<float> out ((size_t) (seconds * kRate));
        for (auto& sample : out)
        {
            float right = 0.0f;
            voices.render (sample, right, p, *tone.cloud, random, kRate);
            // A grain's age reads 1 straight after its first sample, so looking at every grain
            // after every sample reports each start once. Looking less often would miss starts.
            for (const auto& voice : voices.voices)
                for (const auto& grain : voice.grains)
                    if (grain.active && grain.age == 1.0f)
                        onNewGrain (grain);
        }
        return out;
    }

    std::vector<float> render (float seconds, const FrozenTone& tone)
    {
        return render (seconds, tone, [] (const Grain&) {});
    }
};
} // namespace

TEST (PlayVoices, KeysSoundTheirDistanceFromThePlayRoot)
{
    const FrozenTone tone (440.0f, 3.5f);
    // The expected pitch is 440 · 2^((key - 69) / 12). Key 76 lies seven semitones above the root:
    // 440 · 1.4983 = 659.255 Hz.
    for (const auto& [key, expectedHz] : { std::pair { 69, 440.0f }, { 81, 880.0f }, { 57, 220.0f }, { 76, 659.255f } })
    {
        VoiceRig rig;
        rig.voices.noteOn (key, 1.0f, 69, rig.stamp);
        const auto out = rig.render (2.5f, tone);
        // Some long grains sound an octave up; the band keeps to the key's own partial. The grains' random
        // phases smear it by some cents either way, far less than a semitone.
        const float hz = meanFrequencyHz (out, (size_t) (0.4f * kRate), (size_t) (2.4f * kRate), kRate,
                                          0.9f * expectedHz, 1.1f * expectedHz);
        EXPECT_NEAR (centsBetween (hz, expectedHz), 0.0f, 10.0f) << "key " << key;
        EXPECT_GT (rms (out, (size_t) (0.4f * kRate), out.size()), 0.02f) << "key " << key;
    }
}

TEST (PlayVoices, LevelFollowsVelocityAndFadesBetweenOneAndTwoOctavesFromTheRoot)
{
    struct Case { int note; float velocity; float expectedGain; };
    // At full velocity the gain is 1.6 up to twelve semitones from the root on either side, then
    // falls to zero at twenty-four. Note 78 is eighteen semitones above 60, halfway down the
    // slope, hence 0.8. Velocity 0 still gives 0.3 of the full gain, 0.48, and a velocity of 3
    // counts as 1.
    const Case cases[] = {
        { 60, 1.0f, 1.6f }, { 72, 1.0f, 1.6f }, { 48, 1.0f, 1.6f }, { 78, 1.0f, 0.8f },
        { 84, 1.0f, 0.0f }, { 30, 1.0f, 0.0f }, { 60, 0.0f, 0.48f }, { 60, 3.0f, 1.6f },
    };
    for (const auto& c : cases)
    {
        // Fresh voices for each case, so the note always lands in voice 0. Gain and ratio are set
        // by noteOn itself; nothing has to be rendered first.
        PlayVoices voices;
        int64_t stamp = 0;
        voices.noteOn (c.note, c.velocity, 60, stamp);
        EXPECT_NEAR (voices.voices[0].gain, c.expectedGain, 1e-5f) << c.note;
        // The ratio holds even where the gain is zero: note 84 gives 2, note 30 gives 2^-2.5,
        // about 0.177.
        EXPECT_NEAR (voices.voices[0].ratio, std::exp2 ((float) (c.note - 60) / 12.0f), 1e-5f);
    }
}

TEST (PlayVoices, GrainsReadOnlyTheFrozenSpanAndNeverTooFast)
{
    // That is 168000, 14400 and 96 samples. The last is shorter than a grain needs, so the voices
    // must start none instead of reading outside the span.
    for (float secondsWritten : { 3.5f, 0.3f, 0.002f })
    {
        const FrozenTone tone (440.0f, secondsWritten);
        VoiceRig rig;
        rig.p.massive = 1.0f;
        rig.p.swirl = 1.0f;
        rig.p.glitter = 1.0f;
        // Two octaves either way from root 69, so the ratios run from 0.25 to 4 and the rate limit
        // is tried from both sides.
        for (int key : { 45, 57, 69, 81, 93 })
            rig.voices.noteOn (key, 1.0f, 69, rig.stamp);
        int started = 0;
        const GrainCloud& cloud = *tone.cloud;
        const auto out = rig.render (2.0f, tone, [&] (const Grain& g) {
            ++started;
            // By the time the grain is seen it has already moved on by one step, so one rate is
            // taken off to get back to where it began.
            const double start = g.readPosition - g.rate;
            EXPECT_LE (g.rate, GrainCloud::kMaxGrainRate);
            EXPECT_GE (start, 0.0);
            // The oldest sample still in the ring, plus a margin of 16. These tones never write
            // more than the ring holds, so this bound is at most 16, and goes below zero when the
            // ring is only partly filled.
            EXPECT_GE (start, (double) (cloud.totalWritten - cloud.captureLength + 16));
            // A grain's whole path, rate times length, has to end 16 samples short of the freeze
            // position; the 4 allows for rounding.
            EXPECT_LE (start + g.rate * g.length, (double) cloud.freezePosition - 16.0 + 4.0);
            EXPECT_EQ (g.startLeft, g.endLeft) << "a play grain stays where it starts";
        });
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); }));
        if (secondsWritten < 0.01f)
            EXPECT_EQ (started, 0) << "nothing frozen is long enough for a grain";
        else
            EXPECT_GT (started, 50) << secondsWritten;
    }
}

TEST (PlayVoices, AReleasedVoiceKeepsSpawningButACutOneStopsAndEndsFast)
{
    const FrozenTone tone (440.0f, 3.5f);
    for (bool cut : { false, true })
    {
        VoiceRig rig;
        rig.p.glitter = 0.6f;
        rig.voices.noteOn (69, 1.0f, 69, rig.stamp);
        // Half a second lets the voice sound and spawn grains before it is let go, so the count
        // that follows starts from a running voice.
        rig.render (0.5f, tone);
        if (cut)
            rig.voices.cutAll();
        else
            rig.voices.releaseNote (69, false);

        // Counted only from here on, so grains started before the release or the cut don't matter.
        int started = 0;
        rig.render (0.3f, tone, [&] (const Grain&) { ++started; });
        if (cut)
        {
            EXPECT_EQ (started, 0);
            EXPECT_EQ (rig.voices.activeCount, 0) << "a 30 ms fade reaches the end level within 0.28 s";
        }
        else
        {
            EXPECT_GT (started, 3);
            EXPECT_EQ (rig.voices.activeCount, 1);
        }
    }
}

TEST (PlayVoices, RenderingAllocatesNothing)
{
    const FrozenTone tone (440.0f, 3.5f);
    VoiceRig rig;
    rig.p.glitter = 1.0f;
    for (int key = 60; key < 68; ++key)
        rig.voices.noteOn (key, 1.0f, 64, rig.stamp);
    tone.cloud->setBlockRates (rig.p);
    // The buffer is made before the scope opens, because its own allocation would be counted.
    std::vector<float> out (48000);
    std::size_t allocations = 0;
    {
        AllocationScope scope;
        for (auto& sample : out)
        {
            float right = 0.0f;
            rig.voices.render (sample, right, rig.p, *tone.cloud, rig.random, kRate);
        }
        // Read while the scope is still open and checked after it, so anything the test macros
        // allocate stays out of the count.
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (rms (out, 0, out.size()), 0.01f);
}

TEST (PlayVoices, RootsFoldIntoTheirTwoOctavesInOneStep)
{
    struct Case { int64_t root; int32_t expected; };
    // The range is 48 to 71. A root above it lands in the upper octave, 127 - 60 = 67, and one
    // below it in the lower octave, -1 + 60 = 59.
    const Case cases[] = { { 69, 69 }, { 40, 52 }, { 75, 63 }, { 48, 48 }, { 71, 71 }, { 72, 60 }, { 47, 59 },
                           { 0, 48 }, { 127, 67 }, { -1, 59 } };
    for (const auto& c : cases)
        EXPECT_EQ (PlayVoices::foldRoot (c.root), c.expected) << c.root;
    // The cast comes before the addition: INT_MAX + 60 would overflow an int, but fits in 64 bits.
    for (int64_t huge : { (int64_t) INT_MAX, (int64_t) INT_MIN, (int64_t) INT_MAX + 60 })
    {
        const int32_t folded = PlayVoices::foldRoot (huge);
        EXPECT_GE (folded, 48);
        EXPECT_LE (folded, 71);
        // The remainder takes the sign of the dividend, so adding 12 and reducing again brings it
        // to 0 to 11. Zero means the root kept its pitch class.
        EXPECT_EQ (((huge - folded) % 12 + 12) % 12, 0) << huge;
    }
}

namespace
{
struct PlayRig
{
    std::unique_ptr<VaelEngine> engine = makePreparedEngine();
    BlockParameters p;

    PlayRig()
    {
        p.play = true;
        p.freeze = true;
        engine->frozen = true; // as the freeze edge leaves it
    }

    // Writes the velocity only and sends no note-on, so a voice for this key has to come from the
    // engine looking at the held keys when it enters play mode.
    void hold (int key) { engine->velocity[(size_t) key] = 1.0f; }

    void render (float seconds)
    {
        StereoSignal s ((size_t) (seconds * kRate));
        renderInBlocks (*engine, s, p);
    }
};
} // namespace

TEST (PlayMode, ThePlayRootComesFromTheFreezeRootOrTheKey)
{
    struct Case { int freezeRoot; bool chords; int heldMask; int keyRoot; int expected; };
    // A freeze root of -1 means none was found; then the lowest held class counts if chords are
    // on, and the key root otherwise, 60 + 9 = 69. Bits 2, 4 and 7 of the mask are D, E and G, so
    // D gives 62. INT_MAX leaves 7 when divided by 12, hence 67.
    const Case cases[] = {
        { -1, false, 0, 9, 69 },
        { 40, false, 0, 9, 52 },
        { 75, false, 0, 9, 63 },
        { -1, true, 0b000010010100, 9, 62 }, // lowest held class D
        { -1, true, 0, 9, 60 },              // chords on with nothing held: the chromatic key of C
        { INT_MAX, false, 0, 0, 67 },
    };
    for (const auto& c : cases)
    {
        PlayRig rig;
        rig.engine->freezeRoot = c.freezeRoot;
        rig.p.chords = c.chords;
        rig.p.heldMask = c.heldMask;
        rig.p.keyRoot = c.keyRoot;
        rig.p.keyScale = 1; // "All notes" has no root
        rig.render (0.01f);
        EXPECT_TRUE (rig.engine->playMode);
        EXPECT_EQ (rig.engine->playRoot, c.expected) << "freeze root " << c.freezeRoot;
    }
}

TEST (PlayMode, EnteringWithTenKeysHeldLeavesTheEightHighestSounding)
{
    PlayRig rig;
    for (int key = 50; key < 60; ++key)
        rig.hold (key);
    rig.render (0.01f);
    ASSERT_TRUE (rig.engine->playMode);
    EXPECT_EQ (rig.engine->playVoices.activeCount, 8);
    // Keys 50 to 59 are held, so the eight highest are 52 to 59. The count above shows that no
    // voice is idle with a stale note.
    for (const auto& voice : rig.engine->playVoices.voices)
        EXPECT_GE (voice.note, 52);
}

TEST (PlayMode, IsLeftWhenPlayGoesOffOrASoundIsLoaded)
{
    PlayRig rig;
    rig.hold (60);
    rig.hold (64);
    rig.render (0.01f);
    ASSERT_EQ (rig.engine->playVoices.activeCount, 2);

    rig.p.play = false;
    rig.render (0.01f);
    EXPECT_FALSE (rig.engine->playMode);
    // A voice whose fade has already ended is skipped; one still sounding must be on the short
    // fade, not the normal release.
    for (const auto& voice : rig.engine->playVoices.voices)
        if (voice.active)
            EXPECT_TRUE (voice.releasing && voice.cut);

    rig.engine->reset();
    EXPECT_EQ (rig.engine->playVoices.activeCount, 0);
    EXPECT_FALSE (rig.engine->playVoices.voices[0].active);

    const auto sound = sine (440.0f, 0.5f).left;
    rig.engine->samplePlayer.load (sound.data(), (int) sound.size(), kRate, 69.0f);
    // Freeze, play and a held key are all in place again, so the loaded sound is the only thing
    // keeping the engine out of play mode.
    rig.engine->frozen = true;
    rig.p.play = true;
    rig.hold (60);
    rig.render (0.01f);
    EXPECT_FALSE (rig.engine->playMode) << "with a sound loaded, play plays it";
    EXPECT_TRUE (rig.engine->samplePlayer.sampleMode);
}

TEST (PlayMode, SustainHoldsPlayVoicesToo)
{
    PlayRig rig;
    rig.hold (60);
    rig.render (0.01f);
    rig.engine->sustain = true;
    // The key's velocity is cleared before the release call, so the engine already sees the key as
    // up and only the pedal can hold the voice.
    rig.engine->velocity[60] = 0.0f;
    rig.engine->releaseNote (60);
    EXPECT_TRUE (rig.engine->playVoices.voices[0].sustained);
    EXPECT_FALSE (rig.engine->playVoices.voices[0].releasing);
    rig.engine->setSustain (false);
    EXPECT_TRUE (rig.engine->playVoices.voices[0].releasing);
    EXPECT_FALSE (rig.engine->playVoices.voices[0].cut);
}

TEST (PlayMode, AFrozenToneReplaysAtThePlayedKey)
{
    // Two engines frozen on the same A; one then holds the E above. What differs is the voice.
    std::unique_ptr<VaelEngine> engines[2] = { makePreparedEngine(), makePreparedEngine() };
    std::vector<float> outputs[2];
    for (int e = 0; e < 2; ++e)
    {
        VaelEngine& engine = *engines[e];
        BlockParameters p;
        p.mix = 1.0f;
        auto tone = sine (440.0f, 2.0f);
        // Two seconds of tone fill the capture before freeze goes on; the engine finds root 69
        // from it.
        renderInBlocks (engine, tone, p);

        p.freeze = true;
        p.play = true;
        if (e == 1)
            engine.velocity[76] = 1.0f;
        StereoSignal silence ((size_t) (2.5f * kRate));
        std::size_t allocations = 0;
        {
            AllocationScope scope;
            renderInBlocks (engine, silence, p);
            allocations = scope.count();
        }
        EXPECT_EQ (allocations, 0u);
        EXPECT_EQ (engine.freezeRoot, 69);
        EXPECT_EQ (engine.playRoot, 69);
        outputs[e] = silence.left;
    }
    ASSERT_EQ (engines[1]->playVoices.activeCount, 1);

    std::vector<float> voice (outputs[0].size());
    for (size_t i = 0; i < voice.size(); ++i)
        voice[i] = outputs[1][i] - outputs[0][i];
    EXPECT_GT (rms (voice, (size_t) (0.5f * kRate), voice.size()), 0.01f);
    // The band from 620 to 700 Hz holds the E at 659 Hz and shuts out both the frozen A at 440 Hz
    // and its octave at 880 Hz.
    const float hz = meanFrequencyHz (voice, (size_t) (0.5f * kRate), voice.size(), kRate, 620.0f, 700.0f);
    EXPECT_NEAR (centsBetween (hz, 659.255f), 0.0f, 10.0f);
}
