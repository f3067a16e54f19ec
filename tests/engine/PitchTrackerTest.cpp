/*
 * Checks pitch detection at three levels: the streaming tracker on its own, the one-shot root note
 * search over a whole buffer, and the tracker as the engine drives it. The tracker tests call
 * prepare for a rate, push samples one by one and then read its fields directly. The engine tests
 * go through whole blocks, where editorOpen decides whether the tracker hears anything and
 * lastNote and lastNoteAge carry the result onwards. Pitches are compared as fractional MIDI
 * notes, so 0.01 is one cent.
 */
#include "AllocationCounter.h"
#include "EngineFixture.h"
#include "PitchTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testing_support;

namespace
{
// A decaySeconds of zero gives a steady tone; otherwise the level falls to about 37% in each such
// span. The phase is computed from the index, so rounding doesn't build up from sample to sample.
std::vector<float> monoSine (float frequencyHz, float seconds, float sampleRate, float amplitude = 0.5f, float decaySeconds = 0.0f)
{
    std::vector<float> x ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < x.size(); ++i)
    {
        const float t = (float) i / sampleRate;
        const float envelope = decaySeconds > 0.0f ? std::exp (-t / decaySeconds) : 1.0f;
        x[i] = amplitude * envelope * std::sin (6.283185307f * frequencyHz * t);
    }
    return x;
}

// The tracker keeps its state between calls, so feeding twice acts as one continuous stream.
void feed (PitchTracker& tracker, const std::vector<float>& x)
{
    for (float sample : x)
        tracker.push (sample);
}

// The distance has no sign: a note too high and one too low by the same amount give the same
// result.
float cents (float noteA, float noteB) { return 100.0f * std::abs (noteA - noteB); }

// A at 440 Hz is 69 and an octave is 12 notes, so 220 Hz gives 57.
float midiNote (float frequencyHz) { return 69.0f + 12.0f * std::log2 (frequencyHz / 440.0f); }
} // namespace

TEST (PitchTracker, SizesFollowTheRate)
{
    struct Case { float rate; int decimation, window, maxLag, minLag, hop, refineLength; };
    // The rows fit a decimation of rate / 12000, rounded and at least 1: 88200 gives 7, hence
    // 12600 Hz inside. Window and lags count decimated samples, here 50 ms = 630 and 12600 / 70 =
    // 180, while hop and refineLength count samples at the full rate, 10 ms = 882 and 30 ms =
    // 2646.
    const Case cases[] = {
        { 44100.0f, 4, 551, 157, 11, 441, 1323 },
        { 48000.0f, 4, 600, 171, 12, 480, 1440 },
        { 96000.0f, 8, 600, 171, 12, 960, 2880 },
        { 88200.0f, 7, 630, 180, 12, 882, 2646 },
        { 8000.0f, 1, 400, 114, 8, 80, 240 },
    };
    for (const auto& c : cases)
    {
        PitchTracker tracker;
        tracker.prepare (c.rate);
        EXPECT_EQ (tracker.decimation, c.decimation) << c.rate;
        EXPECT_EQ (tracker.window, c.window) << c.rate;
        EXPECT_EQ (tracker.maxLag, c.maxLag) << c.rate;
        EXPECT_EQ (tracker.minLag, c.minLag) << c.rate;
        EXPECT_EQ (tracker.hop, c.hop) << c.rate;
        EXPECT_EQ (tracker.refineLength, c.refineLength) << c.rate;
    }
}

TEST (PitchTracker, FollowsTonesInVoiceRangeWithinAFewCents)
{
    struct Case { float frequencyHz; float rate; };
    const Case cases[] = { { 220.0f, 48000.0f }, { 440.0f, 48000.0f }, { 220.0f, 44100.0f },
                           { 440.0f, 44100.0f }, { 110.0f, 96000.0f }, { 329.63f, 48000.0f } };
    for (const auto& c : cases)
    {
        PitchTracker tracker;
        tracker.prepare (c.rate);
        // 0.3 s is 30 hops, enough to fill the window several times over.
        feed (tracker, monoSine (c.frequencyHz, 0.3f, c.rate));
        EXPECT_LT (cents (tracker.note, midiNote (c.frequencyHz)), 3.0f) << c.frequencyHz << " Hz at " << c.rate;
        EXPECT_GT (tracker.confidence, 0.9f) << c.frequencyHz << " Hz at " << c.rate;
    }
}

TEST (PitchTracker, ReportsNothingInSilenceAndKeepsTheLastNote)
{
    PitchTracker tracker;
    tracker.prepare (48000.0f);
    feed (tracker, std::vector<float> (48000, 0.0f));
    EXPECT_EQ (tracker.confidence, 0.0f);
    EXPECT_EQ (tracker.note, 0.0f);

    feed (tracker, monoSine (440.0f, 0.3f, 48000.0f));
    ASSERT_GT (tracker.confidence, 0.9f);
    feed (tracker, std::vector<float> (24000, 0.0f));
    // Taken after half a second of silence, when the tone has left the window. Estimates made
    // while it was leaving may shift the note a little, hence the wider tolerance; from here on it
    // must not change by a single bit.
    const float noteOnceSilent = tracker.note;
    EXPECT_NEAR (noteOnceSilent, 69.0f, 0.1f);
    feed (tracker, std::vector<float> (48000, 0.0f));
    EXPECT_EQ (tracker.confidence, 0.0f);
    EXPECT_EQ (tracker.note, noteOnceSilent);
}

TEST (PitchTracker, TonesBelowItsRangeGiveNoConfidence)
{
    PitchTracker tracker;
    tracker.prepare (48000.0f);
    // 50 Hz has a period of 240 samples at the decimated 12000 Hz, beyond the longest lag of 171.
    feed (tracker, monoSine (50.0f, 0.5f, 48000.0f));
    EXPECT_EQ (tracker.confidence, 0.0f);
}

TEST (PitchTracker, ResetForgetsEverything)
{
    PitchTracker tracker;
    tracker.prepare (48000.0f);
    feed (tracker, monoSine (440.0f, 0.3f, 48000.0f));
    tracker.reset();
    EXPECT_EQ (tracker.confidence, 0.0f);
    EXPECT_EQ (tracker.note, 0.0f);
    EXPECT_EQ (tracker.level, 0.0f);
    // The countdown restarts at a full hop, not at zero.
    EXPECT_EQ (tracker.hopCountdown, tracker.hop);
    // Both rings must be cleared, or samples from before the reset would enter the next estimate.
    for (float x : tracker.decimatedRing)
        ASSERT_EQ (x, 0.0f);
    for (float x : tracker.fullRing)
        ASSERT_EQ (x, 0.0f);
}

TEST (DetectRootNote, FindsTheRootOfDecayingTones)
{
    struct Case { float frequencyHz; float rate; float expected; };
    const Case cases[] = { { 440.0f, 44100.0f, 69.0f }, { 440.0f, 48000.0f, 69.0f }, { 196.0f, 48000.0f, 55.0f } };
    for (const auto& c : cases)
    {
        // Over two seconds the tone decays by e^-4, to under 2% of its start, so the root has to
        // be found although the level keeps falling.
        const auto sound = monoSine (c.frequencyHz, 2.0f, c.rate, 0.8f, 0.5f);
        EXPECT_NEAR (detectRootNote (sound.data(), (int) sound.size(), c.rate), c.expected, 0.1f)
            << c.frequencyHz << " Hz at " << c.rate;
    }
}

TEST (DetectRootNote, GivesNoneForSilenceNoiseAndBadArguments)
{
    const std::vector<float> silence (48000, 0.0f);
    EXPECT_EQ (detectRootNote (silence.data(), (int) silence.size(), 48000.0f), -1.0f);
    // A constant at about -86 dBFS: not digital zero, yet still too faint to count as sound.
    std::vector<float> whisper (48000, 0.00005f);
    EXPECT_EQ (detectRootNote (whisper.data(), (int) whisper.size(), 48000.0f), -1.0f);
    EXPECT_EQ (detectRootNote (nullptr, 1000, 48000.0f), -1.0f);

    // A tone with a clear pitch, so that in the next three calls only the bad argument can be the
    // reason for -1.
    const auto tone = monoSine (440.0f, 1.0f, 48000.0f);
    EXPECT_EQ (detectRootNote (tone.data(), 0, 48000.0f), -1.0f);
    EXPECT_EQ (detectRootNote (tone.data(), (int) tone.size(), 0.0f), -1.0f);
    // NaN needs its own case because it fails every ordered comparison, so a test for rate <= 0
    // alone would let it through.
    EXPECT_EQ (detectRootNote (tone.data(), (int) tone.size(), std::nanf ("")), -1.0f);

    std::vector<float> noise (96000);
    // A fixed seed gives the same noise on each run, so the result can't vary by chance.
    uint32_t state = 0x12345678u;
    for (auto& x : noise)
        x = vael::nextRandom (state) - 0.5f;
    EXPECT_EQ (detectRootNote (noise.data(), (int) noise.size(), 48000.0f), -1.0f);
}

TEST (EnginePitchTracking, CostsNothingWhileNoEditorIsOpen)
{
    auto engine = makePreparedEngine();
    BlockParameters p;
    p.editorOpen = false;
    auto tone = sine (440.0f, 1.0f);
    renderInBlocks (*engine, tone, p);
    EXPECT_EQ (engine->pitchTracker.level, 0.0f);
    EXPECT_EQ (engine->pitchTracker.fullIndex, 0);
    EXPECT_EQ (engine->pitchTracker.hopCountdown, engine->pitchTracker.hop);
    EXPECT_EQ (engine->lastNote, 60.0f);
    // An age this large marks that no note has been heard yet; lastNote alone can't tell, as it
    // rests at 60.
    EXPECT_GE (engine->lastNoteAge, int64_t (1) << 30);
}

TEST (EnginePitchTracking, TracksWhileOpenAndRestartsWhenReopened)
{
    // The first block after construction, editor open, must not reset the tracker.
    auto engine = makePreparedEngine();
    BlockParameters p;
    auto tone = sine (440.0f, 0.5f);
    renderInBlocks (*engine, tone, p);
    EXPECT_NEAR (engine->pitchTracker.note, 69.0f, 0.03f);
    // The tone ended on a full hop of 480 samples, so these 64 zeros bring no new analysis and the
    // engine still reports the tone.
    StereoSignal block (64);
    renderInBlocks (*engine, block, p);
    EXPECT_NEAR (engine->lastNote, 69.0f, 0.03f);
    EXPECT_EQ (engine->lastNoteAge, 0);

    // Closed: the last note stops counting as freshly heard.
    p.editorOpen = false;
    auto more = sine (440.0f, 0.1f);
    renderInBlocks (*engine, more, p);
    EXPECT_EQ (engine->pitchTracker.confidence, 0.0f);
    // The closed stretch is 4800 samples long, and the age must have grown with it.
    EXPECT_GT (engine->lastNoteAge, 4000);

    // Reopened: the tracker starts from nothing.
    p.editorOpen = true;
    // Shorter than one hop, so no new estimate can be ready: the zeros below can only come from
    // the restart.
    StereoSignal shortBlock (64);
    renderInBlocks (*engine, shortBlock, p);
    EXPECT_EQ (engine->pitchTracker.note, 0.0f);
    EXPECT_EQ (engine->pitchTracker.confidence, 0.0f);
}

TEST (EnginePitchTracking, ProcessAllocatesNothingWhileTracking)
{
    auto engine = makePreparedEngine (44100.0f);
    BlockParameters p;
    auto tone = sine (220.0f, 0.5f, 44100.0f);
    std::size_t allocations = 0;
    {
        AllocationScope scope;
        // Blocks of 100 don't divide the hop of 441, so analyses fall at changing places inside a
        // block. Closing and reopening the editor puts the restart under the count as well.
        renderInBlocks (*engine, tone, p, 100);
        p.editorOpen = false;
        renderInBlocks (*engine, tone, p, 100);
        p.editorOpen = true;
        renderInBlocks (*engine, tone, p, 100);
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
    // Shows that the tracker really ran; an idle one would pass the allocation check too.
    EXPECT_NEAR (engine->pitchTracker.note, 57.0f, 0.03f);
}
