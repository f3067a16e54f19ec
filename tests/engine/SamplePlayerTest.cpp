// The user's own sound: its hand-over, its pitch, its voices, and what a bad or vanishing sound does.
#include "AllocationCounter.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <utility>

using namespace testing_support;

namespace
{
std::vector<float> sineSound (float hz, float seconds, float rate)
{
    return sine (hz, seconds, rate).left;
}

// An engine with the MIDI intake's part played by hand; mix 0, so the output is the input plus the sample voices.
struct SampleRig
{
    std::unique_ptr<VaelEngine> engine;
    BlockParameters p;

    explicit SampleRig (float rate = 48000.0f) : engine (makePreparedEngine (rate))
    {
        p.mix = 0.0f;
        p.play = true;
        p.swirl = 0.0f;
    }

    SamplePlayer& player() { return engine->samplePlayer; }

    // Only hands the sound over. The audio side takes it in at the start of a later block, so a
    // test that needs the sound current renders first.
    void load (const std::vector<float>& sound, float rate, float root)
    {
        player().load (sound.data(), (int) sound.size(), rate, root);
    }

    // Before sample mode is on, this only records the key as held, and the voice starts when the
    // sound is swapped in. Once sample mode is on, the note has to be started here, as no swap
    // will pick it up.
    void hold (int key, float velocity = 1.0f)
    {
        engine->velocity[(size_t) key] = velocity;
        engine->heldCount[(size_t) key] = 1;
        if (player().sampleMode)
            engine->sampleNoteOn (key, velocity);
    }

    // Velocity and count are cleared before releaseNote, so the engine finds the key already up
    // when it decides between releasing and sustaining the voice.
    void release (int key)
    {
        engine->velocity[(size_t) key] = 0.0f;
        engine->heldCount[(size_t) key] = 0;
        engine->releaseNote (key);
    }

    StereoSignal render (float seconds, int blockSize = 256)
    {
        // Sized by the engine's own rate: 0.01 s is 480 samples at 48 kHz and 960 at 96 kHz.
        StereoSignal s ((size_t) (seconds * engine->getSampleRate()));
        renderInBlocks (*engine, s, p, blockSize);
        return s;
    }

    // Returns null when no active voice has the note. The pointer leads into the player's own
    // voices, so what it shows changes as rendering goes on or the voice is taken for another
    // note.
    const GrainVoice* voiceOn (int note)
    {
        for (const auto& voice : player().voices)
            if (voice.active && voice.note == note)
                return &voice;
        return nullptr;
    }
};

// A sound whose value tells where it was read: from 0 at its start up to amplitude at its end.
std::vector<float> rampSound (float seconds, float amplitude = 0.5f)
{
    std::vector<float> sound ((size_t) (seconds * 48000.0f));
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = amplitude * (float) i / (float) sound.size();
    return sound;
}

// The summed power of x at frequencies from lowHz to highHz, stepHz apart: a sampled band energy.
double bandPower (const std::vector<float>& x, size_t begin, size_t end, double lowHz, double highHz, double stepHz)
{
    double sum = 0.0;
    for (double f = lowHz; f <= highHz; f += stepHz)
        sum += goertzelPower (x, begin, end, f);
    return sum;
}

// Exact comparison on purpose: silence here means no sample voice added anything, not merely a
// very quiet output.
bool allZero (const StereoSignal& s, size_t begin = 0)
{
    for (size_t i = begin; i < s.size(); ++i)
        if (s.left[i] != 0.0f || s.right[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (SamplePlayer, PlaysAtTheKeysPitchAgainstItsRoot)
{
    // Grains aligned to the root's period add up in tune; without a root their random phases smear the
    // partial by a few cents either way.
    struct Case { float engineRate, sourceRate, sourceHz, root; int key; float expectedHz, toleranceCents; };
    // Pitch is the source's times 2^((key - folded root) / 12). The low E with root 40 sounds
    // unchanged on key 52 because the root folds there; unfolded, it would come out an octave
    // higher, near 165 Hz. In the last row key 57 is twelve below root 69, so 440 Hz becomes 220
    // Hz whatever the two rates are.
    const Case cases[] = {
        { 48000.0f, 48000.0f, 440.0f, 69.0f, 81, 880.0f, 1.0f },
        { 48000.0f, 48000.0f, 440.0f, -1.0f, 60, 440.0f, 6.0f },  // no root: its own pitch on key 60
        { 48000.0f, 48000.0f, 82.407f, 40.0f, 52, 82.407f, 1.0f }, // root 40 folds to 52
        { 96000.0f, 44100.0f, 440.0f, 69.0f, 57, 220.0f, 1.0f },   // resampled to the engine rate
    };
    for (const auto& c : cases)
    {
        SampleRig rig (c.engineRate);
        rig.load (sineSound (c.sourceHz, 1.0f, c.sourceRate), c.sourceRate, c.root);
        rig.hold (c.key);
        const auto out = rig.render (2.5f);
        const auto rate = c.engineRate;
        // The search band is ten percent either way, which keeps octave partials out of the mean.
        // Leaving out the first 0.4 s keeps the attack out of it too.
        const float hz = meanFrequencyHz (out.left, (size_t) (0.4f * rate), (size_t) (2.4f * rate), rate,
                                          0.9f * c.expectedHz, 1.1f * c.expectedHz);
        EXPECT_NEAR (centsBetween (hz, c.expectedHz), 0.0f, c.toleranceCents) << "root " << c.root << " key " << c.key;
        EXPECT_GT (rms (out.left, (size_t) (0.4f * rate), (size_t) (1.4f * rate)), 0.05f);
    }
}

TEST (SamplePlayer, NinthNoteStealsTheOldestVoiceAndARepeatedNoteRestartsItsOwn)
{
    SampleRig rig;
    rig.load (sineSound (440.0f, 1.0f, 48000.0f), 48000.0f, 69.0f);
    // Takes the sound in and switches sample mode on, so the holds below start their voices
    // directly and in key order.
    rig.render (0.01f);
    ASSERT_TRUE (rig.player().sampleMode);

    for (int key = 60; key < 68; ++key)
        rig.hold (key);
    rig.render (0.1f);
    ASSERT_EQ (rig.player().activeCount, 8);
    // A reference, so the checks below see each steal as it happens; the envelope is copied
    // because the steal could overwrite it.
    const auto& voices = rig.player().voices;
    const float envelopeBefore = voices[0].envelope;
    EXPECT_GT (envelopeBefore, 0.5f);

    rig.hold (68);
    EXPECT_EQ (voices[0].note, 68);
    // Nothing is rendered between the two readings, so the envelope must match exactly. A restart
    // from zero would be heard as a click.
    EXPECT_EQ (voices[0].envelope, envelopeBefore) << "a stolen voice keeps its sound running";
    EXPECT_EQ (rig.player().activeCount, 8);

    rig.hold (63); // already sounding: restarted in place, and now the newest
    EXPECT_EQ (voices[3].note, 63);
    rig.hold (69);
    EXPECT_EQ (voices[1].note, 69) << "61 is now the oldest";
    // 68 took the voice of 60 and 69 that of 61. Had the repeated 63 taken a new voice, one more
    // of the old notes would be missing.
    for (int key : { 62, 63, 64, 65, 66, 67, 68, 69 })
        EXPECT_NE (rig.voiceOn (key), nullptr) << key;
}

TEST (SamplePlayer, SustainHoldsReleasedNotesUntilThePedalLifts)
{
    SampleRig rig;
    rig.load (sineSound (440.0f, 1.0f, 48000.0f), 48000.0f, 69.0f);
    rig.hold (60);
    rig.hold (64);
    rig.render (0.2f);

    rig.engine->sustain = true; // the intake sets the flag itself when the pedal goes down
    rig.release (60);
    rig.release (64);
    // One second is twice the release time, so an envelope still above 0.99 shows that the release
    // never began.
    rig.render (1.0f);
    const GrainVoice* held = rig.voiceOn (60);
    ASSERT_NE (held, nullptr);
    EXPECT_TRUE (held->sustained);
    EXPECT_FALSE (held->releasing);
    EXPECT_GT (held->envelope, 0.99f);

    rig.hold (64); // pressed again under the pedal: the same voice, no longer only sustained
    EXPECT_FALSE (rig.voiceOn (64)->sustained);

    rig.engine->setSustain (false);
    EXPECT_TRUE (rig.voiceOn (60)->releasing);
    EXPECT_FALSE (rig.voiceOn (64)->releasing) << "its key is down again";

    rig.render (6.0f); // the 0.5 s release reaches the end level in about 4.6 s
    EXPECT_EQ (rig.voiceOn (60), nullptr);
    EXPECT_NE (rig.voiceOn (64), nullptr);
    EXPECT_EQ (rig.player().activeCount, 1);
}

TEST (SamplePlayer, ASoundVanishingUnderEightVoicesEndsThemAtOnce)
{
    // Cleared from the message thread while the audio thread plays; also run under AddressSanitizer.
    for (bool clearIt : { true, false })
    {
        SampleRig rig;
        rig.load (sineSound (440.0f, 1.0f, 48000.0f), 48000.0f, 69.0f);
        for (int key = 60; key < 68; ++key)
            rig.hold (key);
        const auto playing = rig.render (0.3f);
        ASSERT_GT (rms (playing.left, 4800, playing.size()), 0.05f);
        ASSERT_EQ (rig.player().activeCount, 8);

        const float oneSample = 0.5f;
        std::atomic<bool> done { false };
        std::thread messageThread ([&] {
            // A short wait, so the change tends to arrive while the loop below is already
            // rendering blocks.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
            if (clearIt)
                rig.player().clear();
            else
                rig.player().load (&oneSample, 1, 48000.0f, 69.0f);
            // Set only after the call has returned. The loop needs this and a lowered pending flag
            // to stop; the flag alone is also down before the change arrives.
            done = true;
        });

        // The block that swaps the sound in must already be silent. The swap happens at a block start,
        // so a block that began with the sound pending and ended without it is that block.
        for (int block = 0; block < 1000000; ++block)
        {
            // Read before the block. A sound handed over in the middle of a block leaves this
            // false, so that block, which may rightly still sound, is not checked.
            const bool pendingBefore = rig.player().pendingFlag.load();
            StereoSignal out (256);
            renderInBlocks (*rig.engine, out, rig.p);
            if (pendingBefore && ! rig.player().pendingFlag.load())
                EXPECT_TRUE (allZero (out)) << "silent from the block of the swap";
            if (done && ! rig.player().pendingFlag.load())
                break;
            std::this_thread::yield();
        }
        messageThread.join();
        EXPECT_FALSE (rig.player().pendingFlag.load());
        EXPECT_EQ (rig.player().activeCount, 0);
        EXPECT_TRUE (allZero (rig.render (0.05f)));

        rig.hold (70); // too short to play: refused
        EXPECT_TRUE (allZero (rig.render (0.2f)));
        EXPECT_EQ (rig.player().activeCount, 0);
        // A one-sample sound still counts as loaded although it cannot be played; only clearing
        // takes the sound away.
        EXPECT_EQ (rig.player().hasSample.load(), ! clearIt);
    }
}

TEST (SamplePlayer, ARefusedLoadChangesNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto good = sineSound (440.0f, 0.5f, 44100.0f);
    const auto other = sineSound (220.0f, 0.25f, 48000.0f);
    struct Case { const float* samples; int count; float rate; };
    // A rate must be a finite number from the lower limit up to 768000, so one step past either
    // end is tried along with infinities, NaN and a negative rate. The last three rows have a good
    // rate but no usable samples.
    const Case cases[] = {
        { other.data(), (int) other.size(), 7999.0f },
        { other.data(), (int) other.size(), inf },
        { other.data(), (int) other.size(), -inf },
        { other.data(), (int) other.size(), nan },
        { other.data(), (int) other.size(), 768001.0f },
        { other.data(), (int) other.size(), -48000.0f },
        { nullptr, 100, 48000.0f },
        { other.data(), 0, 48000.0f },
        { other.data(), -5, 48000.0f },
    };
    for (const auto& c : cases)
    {
        SampleRig rig;
        rig.load (good, 44100.0f, 69.0f);
        // Takes the good sound in and lowers the pending flag, so a raised flag further down could
        // only come from the refused load.
        rig.render (0.01f);
        auto& player = rig.player();
        ASSERT_FALSE (player.pendingFlag.load());

        // Samples, rate and root all differ from those of the good sound, so any one of them
        // stored before the refusal would show.
        player.load (c.samples, c.count, c.rate, 57.0f);
        EXPECT_FALSE (player.pendingFlag.load()) << "rate " << c.rate << " count " << c.count;
        EXPECT_TRUE (player.hasSample.load());
        EXPECT_EQ (player.source, good);
        EXPECT_EQ (player.sourceRate, 44100.0f);
        EXPECT_EQ (player.sourceRoot, 69.0f);
        // 22050 samples at 44.1 kHz become 24000 at the engine's 48 kHz, give or take one for
        // rounding.
        EXPECT_NEAR (player.currentLength, (int32_t) (good.size() * 48000 / 44100), 1);
    }

    SampleRig rig; // the top of the range is still a sound
    const auto fast = sineSound (440.0f, 0.01f, 768000.0f);
    // No render follows: load stores the source and its rate before it returns, without waiting
    // for the audio side.
    rig.load (fast, 768000.0f, 69.0f);
    EXPECT_TRUE (rig.player().pendingFlag.load());
    EXPECT_EQ (rig.player().sourceRate, 768000.0f);
}

TEST (SamplePlayer, LongSoundsAreCutToTwentySeconds)
{
    SampleRig rig (96000.0f);
    const std::vector<float> thirtySeconds (30 * 48000, 0.25f);
    rig.load (thirtySeconds, 48000.0f, -1.0f);
    // The cut is made at the source's own rate, 20 · 48000 = 960000 samples. At the engine's 96
    // kHz that becomes 1920000, and each copy carries 16 samples more than the current length.
    EXPECT_EQ (rig.player().source.size(), (size_t) (20 * 48000));
    rig.render (0.01f);
    EXPECT_EQ (rig.player().currentLength, 1920000);
    for (const auto& copy : rig.player().current)
        EXPECT_EQ (copy.size(), (size_t) 1920016);
}

TEST (SamplePlayer, RootsFoldInOneStepWhateverTheirSize)
{
    struct Case { float root; float expected; };
    // The range is 47.5 up to but not including 71.5, half a semitone around the notes 48 to 71.
    // So 71.4 stays, 71.5 drops an octave to 59.5, and 83.5 drops two octaves to the same place.
    const Case cases[] = {
        { 40.0f, 52.0f }, { 75.0f, 63.0f }, { 60.0f, 60.0f }, { 71.4f, 71.4f }, { 71.5f, 59.5f },
        { 47.5f, 47.5f }, { 47.4f, 59.4f }, { 83.5f, 59.5f }, { 0.0f, 48.0f }, { 127.0f, 67.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (SamplePlayer::foldRoot (c.root), c.expected, 1e-4f) << c.root;

    // At this size neighbouring floats lie much further apart than 12, so taking off an octave at
    // a time would never change the value. The pitch class is lost as well, so only the range can
    // be checked.
    for (float huge : { 1.0e30f, std::numeric_limits<float>::max(), -1.0e30f, std::numeric_limits<float>::lowest() })
    {
        const float folded = SamplePlayer::foldRoot (huge);
        EXPECT_GE (folded, 47.5f) << huge;
        EXPECT_LT (folded, 71.5f) << huge;
    }

    // A root that is no number is an unknown root: the sound plays at its own pitch on key 60.
    for (float root : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1.0e30f })
    {
        SampleRig rig;
        rig.load (sineSound (440.0f, 0.5f, 48000.0f), 48000.0f, root);
        rig.hold (60);
        const auto out = rig.render (0.5f);
        EXPECT_TRUE (allFinite (out)) << root;
        EXPECT_GE (rig.player().currentPlaybackRoot, 47.5f);
        EXPECT_LT (rig.player().currentPlaybackRoot, 71.5f);
    }
}

TEST (SamplePlayer, GlideWalksThroughTheSoundAndWrapsAtItsEnds)
{
    SampleRig rig;
    rig.load (sineSound (440.0f, 1.0f, 48000.0f), 48000.0f, 69.0f);
    rig.p.glide = true;
    rig.p.glideSpeed = -1.0f;
    rig.p.position = 0.5f;
    rig.render (1.0f / 48000.0f, 1); // a note-on takes the position of the block before
    rig.hold (60);
    // The grain is (0.05 + 0.2·0.6) s = 8160 samples; backwards the wrap comes at half of it.
    rig.render (19919.0f / 48000.0f, 1);
    EXPECT_DOUBLE_EQ (rig.voiceOn (60)->readPosition, 4081.0);
    // The first of the 81 steps reaches 4080 and jumps to 24000; the other 80 walk on from there
    // to 23920.
    rig.render (81.0f / 48000.0f, 1);
    EXPECT_DOUBLE_EQ (rig.voiceOn (60)->readPosition, 24000.0 - 80.0) << "jumped back to the position point";

    // 0.05 of the sound is sample 2400, below the 4080 where a backward wrap comes. Jumping there
    // would wrap again at once, so the end zone, up to 43920, takes over.
    rig.p.position = 0.05f; // the point lies in the start zone: wrap to the end zone instead
    rig.render (1.0f);
    const double readPosition = rig.voiceOn (60)->readPosition;
    EXPECT_GT (readPosition, 4080.0);
    EXPECT_LE (readPosition, 48000.0 - 4080.0);

    // Without glide the read position follows the position point with a 0.0005-per-sample one-pole.
    rig.p.glide = false;
    rig.p.position = 0.75f;
    const double from = rig.voiceOn (60)->readPosition;
    rig.render (0.1f);
    // The target is 0.75 · 48000 = 36000. After 4800 samples 0.9995^4800, about 0.09, of the
    // starting distance is left.
    const double expected = 36000.0 - (36000.0 - from) * std::pow (1.0 - 0.0005, 4800.0);
    EXPECT_NEAR (rig.voiceOn (60)->readPosition, expected, 0.5);
}

TEST (SamplePlayer, ASoundTooShortForAGrainStaysSilent)
{
    SampleRig rig;
    rig.load (sineSound (440.0f, 0.004f, 48000.0f), 48000.0f, -1.0f);
    rig.hold (60);
    rig.hold (72);
    EXPECT_TRUE (allZero (rig.render (0.5f)));
    // 0.004 s is 192 samples. The notes do take voices, which then find no room for a grain,
    // whereas the single-sample sound gets no voice at all.
    EXPECT_EQ (rig.player().activeCount, 2);
}

TEST (SamplePlayer, ABusyLockDelaysTheSwapToALaterBlock)
{
    SampleRig rig;
    rig.load (sineSound (440.0f, 1.0f, 48000.0f), 48000.0f, 69.0f);
    rig.render (0.01f);
    rig.load (sineSound (440.0f, 0.5f, 48000.0f), 48000.0f, 69.0f);

    std::atomic<bool> locked { false }, letGo { false };
    std::thread messageThread ([&] {
        const std::lock_guard<std::mutex> lock (rig.player().mutex);
        locked = true;
        while (! letGo)
            std::this_thread::yield();
    });
    // Waits until the other thread really holds the mutex; otherwise the render could swap the
    // sound in before the lock is taken.
    while (! locked)
        std::this_thread::yield();

    // The lock is let go only after this render returns, so an audio side that waited for the
    // mutex would hang here. It has to keep playing the old sound and leave the flag up for a
    // later block.
    rig.render (0.05f);
    EXPECT_EQ (rig.player().currentLength, 48000);
    EXPECT_TRUE (rig.player().pendingFlag.load());

    letGo = true;
    messageThread.join();
    rig.render (0.01f);
    EXPECT_EQ (rig.player().currentLength, 24000);
    EXPECT_FALSE (rig.player().pendingFlag.load());
}

TEST (SamplePlayer, ALoadEndsTheFrozenReplayAndRestartsHeldKeysOnTheNewSound)
{
    SampleRig rig;
    rig.engine->frozen = true;
    rig.p.freeze = true;
    rig.hold (60);
    rig.render (0.05f);
    ASSERT_TRUE (rig.engine->playMode);
    ASSERT_EQ (rig.engine->playVoices.activeCount, 1);

    rig.load (sineSound (440.0f, 1.0f, 48000.0f), 48000.0f, 69.0f);
    // Exactly one block, so the swap, the end of play mode and the restart of the held key must
    // all happen within it. The old play voice is still fading when it is checked.
    rig.render (256.0f / 48000.0f);
    EXPECT_FALSE (rig.engine->playMode);
    EXPECT_TRUE (rig.engine->playVoices.voices[0].cut);
    EXPECT_TRUE (rig.player().sampleMode);
    ASSERT_NE (rig.voiceOn (60), nullptr);
    EXPECT_FALSE (rig.voiceOn (60)->releasing);

    rig.p.play = false; // leaving sample mode cuts every voice
    rig.render (0.5f);
    EXPECT_FALSE (rig.player().sampleMode);
    EXPECT_EQ (rig.player().activeCount, 0);
}

TEST (SamplePlayer, PrepareAtANewRateRebuildsTheCopies)
{
    SampleRig rig;
    rig.load (sineSound (440.0f, 1.0f, 48000.0f), 48000.0f, 69.0f);
    rig.hold (60);
    rig.render (0.1f);

    // The copies must be ready when prepare returns, with no block rendered: one second is now
    // 96000 samples and a 440 Hz period about 218.18. Voices end here, since their positions
    // belong to the old copies.
    rig.engine->prepare (96000.0f);
    auto& player = rig.player();
    EXPECT_EQ (player.currentLength, 96000);
    EXPECT_NEAR (player.currentRootPeriod, 96000.0f / 440.0f, 1e-3f);
    EXPECT_TRUE (player.hasSample.load());
    EXPECT_FALSE (player.pendingFlag.load());
    EXPECT_EQ (player.activeCount, 0);
    EXPECT_FALSE (player.sampleMode);
}

TEST (SamplePlayer, GrainShapesKeepTheLevelNearThePlainWindow)
{
    // Each call builds a new rig, so every shape starts from the same state and the levels can be
    // compared. The first half second is left out to skip the attack.
    const auto levelAt = [] (float shape) {
        SampleRig rig;
        rig.p.grainShape = shape;
        rig.load (sineSound (440.0f, 2.0f, 48000.0f), 48000.0f, 69.0f);
        rig.hold (69);
        const auto out = rig.render (1.5f);
        return rms (out.left, 24000, out.size());
    };
    const float plain = levelAt (0.5f);
    ASSERT_GT (plain, 0.05f);
    // 6 dB either way lets the level range from half to twice that of the plain window.
    for (float shape : { 0.0f, 0.25f, 0.75f, 1.0f })
        EXPECT_NEAR (20.0f * std::log10 (levelAt (shape) / plain), 0.0f, 6.0f) << shape;
}

TEST (SamplePlayer, EightVoicesAtExtremeSettingsStayFiniteAndAllocateNothing)
{
    struct Case { float shape, size, colour, reverse, drift, speed; bool glide; };
    const Case cases[] = {
        { 1.0f, 4.0f, 1.0f, 1.0f, 1.0f, 2.0f, true },
        { 0.0f, 0.25f, 1.0f, 0.5f, 0.5f, -2.0f, true },
        { 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, false },
        { 1.0f, 0.25f, 0.5f, 0.0f, 1.0f, -1.0f, true },
    };
    for (const auto& c : cases)
    {
        SampleRig rig;
        rig.p.grainShape = c.shape;
        rig.p.grainSize = c.size;
        rig.p.grainColour = c.colour;
        rig.p.grainReverse = c.reverse;
        rig.p.grainDrift = c.drift;
        rig.p.glideSpeed = c.speed;
        rig.p.glide = c.glide;
        rig.p.swirl = 1.0f;
        rig.p.bloom = 1.0f;
        rig.load (sineSound (440.0f, 3.0f, 48000.0f), 48000.0f, 57.0f);
        // Nine keys from 40 to 96, one more than there are voices. They are held before the sound
        // is swapped in, so the first block has to start them all and make room for the ninth.
        for (int key = 40; key < 100; key += 7)
            rig.hold (key);
        StereoSignal out (48000);
        std::size_t allocations = 0;
        {
            AllocationScope scope;
            renderInBlocks (*rig.engine, out, rig.p, 128); // includes the swap
            allocations = scope.count();
        }
        EXPECT_EQ (allocations, 0u) << "shape " << c.shape;
        EXPECT_TRUE (allFinite (out)) << "shape " << c.shape;
        EXPECT_GT (rms (out.left, 12000, out.size()), 0.01f) << "shape " << c.shape;
    }
}

// The first grain sounds alone until the second starts, a quarter of a grain later; with a flat-top window and a
// quick attack it plays the sound at full level from a few hundred samples on, so the output is what it reads.
TEST (SamplePlayer, AReversedGrainReadsARisingRampFalling)
{
    for (float reverse : { 0.0f, 1.0f })
    {
        SampleRig rig;
        rig.p.grainReverse = reverse;
        rig.p.grainShape = 0.0f;
        rig.p.noteAttack = 0.001f;
        rig.load (rampSound (1.0f), 48000.0f, -1.0f); // no root: no alignment, which reversed grains skip anyway
        rig.render (1.0f / 48000.0f, 1);
        rig.hold (60);
        const auto out = rig.render (1700.0f / 48000.0f);
        int rising = 0, falling = 0;
        for (size_t i = 800; i < out.size(); ++i)
        {
            rising += out.left[i] > out.left[i - 1] ? 1 : 0;
            falling += out.left[i] < out.left[i - 1] ? 1 : 0;
        }
        ASSERT_GT (out.left[800], 0.01f);
        EXPECT_EQ (reverse > 0.0f ? falling : rising, (int) out.size() - 800) << "reverse " << reverse;
    }
}

TEST (SamplePlayer, ColourTakesMostOfTheHighBandAway)
{
    const auto bands = [] (float colour) {
        SampleRig rig;
        rig.p.grainColour = colour;
        const auto sound = noise (96000, 0.5f);
        rig.load (sound.left, 48000.0f, -1.0f);
        rig.hold (60);
        const auto out = rig.render (2.0f);
        return std::make_pair (bandPower (out.left, 24000, 96000, 100.0, 400.0, 23.0),
                               bandPower (out.left, 24000, 96000, 5000.0, 12000.0, 97.0));
    };
    const auto [plainLow, plainHigh] = bands (0.0f);
    const auto [darkLow, darkHigh] = bands (1.0f);
    ASSERT_GT (plainHigh, 0.0);
    // Each grain's cutoff lies between 500 Hz and 20 kHz: on average about 70 % of the band above 5 kHz goes.
    EXPECT_LT (darkHigh / plainHigh, 0.5) << darkHigh << " / " << plainHigh;
    EXPECT_GT (darkLow / plainLow, 0.7) << darkLow << " / " << plainLow;
}

// Where grains read, as a fraction of the sound: the output of a ramp sound over that of a constant one,
// rendered alike (the same draws, since neither has a root), per tenth of a second.
TEST (SamplePlayer, DriftMovesWhereTheGrainsStart)
{
    const auto placesRead = [] (float drift) {
        const auto render = [drift] (const std::vector<float>& sound) {
            SampleRig rig;
            rig.p.grainDrift = drift;
            rig.p.position = 0.5f;
            rig.load (sound, 48000.0f, -1.0f);
            rig.render (1.0f / 48000.0f, 1);
            rig.hold (60);
            return rig.render (8.0f);
        };
        const auto ramp = render (rampSound (4.0f, 0.5f));
        const auto level = render (std::vector<float> (4 * 48000, 0.5f));
        std::vector<double> places;
        for (size_t begin = 48000; begin + 4800 <= ramp.size(); begin += 4800)
        {
            double read = 0.0, full = 0.0;
            for (size_t i = begin; i < begin + 4800; ++i)
            {
                read += ramp.left[i];
                full += level.left[i];
            }
            places.push_back (read / full);
        }
        return places;
    };

    // Without drift the grains stay around the position point, within half a grain and the jitter.
    for (double place : placesRead (0.0f))
        EXPECT_NEAR (place, 0.5, 0.025);
    // With full drift they wander up to a quarter of the sound either side of it.
    const auto drifting = placesRead (1.0f);
    const auto [lowest, highest] = std::minmax_element (drifting.begin(), drifting.end());
    EXPECT_GT (*highest - *lowest, 0.15);
    EXPECT_GT (*lowest, 0.5 - 0.25 - 0.025);
    EXPECT_LT (*highest, 0.5 + 0.25 + 0.025);
}
