// MIDI intake: held counts, velocities, sustain, controllers 120 and 123 and the chord-release window.
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Drives a prepared processor with MIDI one block at a time and reads back two separate records:
// the processor's published chord (heldMask, lowestHeldPitchClass) and the engine's own counts,
// velocities, pedal and voices. Helpers queue events in midi, block() sends and empties it, and
// assertions follow, so a check sees only events from blocks already run. The processor lives
// through one test, and each block moves its sample clock by 480, which lets block counts stand
// for elapsed time.
constexpr int kC = 60, kD = 62, kE = 64, kG = 67, kA = 69;
constexpr int kBlock = 480; // 10 ms at 48 kHz

// Octaves fall away and repeated classes merge in the OR: C, E and G (60, 64, 67) set bits 0, 4
// and 7, giving 145.
int classes (std::initializer_list<int> notes)
{
    int mask = 0;
    for (int n : notes)
        mask |= 1 << (n % 12);
    return mask;
}

class MidiIntake : public ::testing::Test
{
protected:
    std::unique_ptr<VaelProcessor> p = makePreparedProcessor (48000.0, kBlock);
    juce::MidiBuffer midi;

    // The uint8 cast picks the MIDI-scale overload of noteOn rather than the float one. Events at
    // an equal position keep the order they were queued in.
    void on (int note, int velocity = 100, int position = 0) { midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), position); }
    void off (int note, int position = 0) { midi.addEvent (juce::MidiMessage::noteOff (1, note), position); }
    void controller (int number, int value, int position = 0) { midi.addEvent (juce::MidiMessage::controllerEvent (1, number, value), position); }

    void block()
    {
        juce::AudioBuffer<float> buffer (2, kBlock);
        buffer.clear();
        p->processBlock (buffer, midi);
        EXPECT_TRUE (midi.isEmpty()) << "no MIDI goes back to the host";
        // Keeps a failed check above from feeding the same events into the next block.
        midi.clear();
    }
};
} // namespace

TEST_F (MidiIntake, VelocityMapsToTheEngineRange)
{
    on (40, 1);
    on (41, 64);
    on (42, 127);
    block();
    // 64 / 127 is about 0.504, but 1 / 127 would be about 0.008, so velocity 1 is lifted to 0.01.
    EXPECT_FLOAT_EQ (p->engine.velocity[40], 0.01f);
    EXPECT_NEAR (p->engine.velocity[41], 0.504f, 0.001f);
    EXPECT_FLOAT_EQ (p->engine.velocity[42], 1.0f);
    EXPECT_EQ (p->heldMask.load(), classes ({ 40, 41, 42 }));
    EXPECT_EQ (p->lowestHeldPitchClass.load(), 40 % 12);
    EXPECT_GT (p->lastMidiTime.load(), 0.0);
}

TEST_F (MidiIntake, TheEngineCountsAKeyAtMostEightTimes)
{
    for (int i = 0; i < 9; ++i)
        on (kC);
    block();
    EXPECT_EQ (p->engine.heldCount[kC], 8);

    for (int i = 0; i < 7; ++i)
        off (kC);
    block();
    // The count stopped at 8, so seven releases leave 8 - 7 = 1 and the velocity stays.
    EXPECT_EQ (p->engine.heldCount[kC], 1);
    EXPECT_GT (p->engine.velocity[kC], 0.0f);

    off (kC);
    block();
    EXPECT_EQ (p->engine.heldCount[kC], 0);
    EXPECT_EQ (p->engine.velocity[kC], 0.0f);
    // The processor still counts the ninth press as held.
    EXPECT_EQ (p->heldMask.load(), classes ({ kC }));
}

TEST_F (MidiIntake, ChordKeepsARecentlyReleasedNoteForAWindow)
{
    on (kC);
    on (kE);
    on (kG);
    block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kE, kG }));

    off (kE); // released at sample 480
    block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kE, kG }));
    for (int i = 0; i < 4; ++i)
        block();
    on (kA); // 50 ms after the release
    block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kE, kG, kA }));

    // The window is 5760 samples: E leaves the chord at the first block end at or past 480 + 5760.
    for (int blocksDone = 7; blocksDone < 12; ++blocksDone)
        block();
    // Twelve blocks end at 5760, only 5280 samples after E went up; the thirteenth ends at 6240,
    // exactly 5760 after, and drops it.
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kE, kG, kA }));
    block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kG, kA }));
}

TEST_F (MidiIntake, AllKeysUpKeepsTheChordAndTheNextNoteStartsANewOne)
{
    on (kC);
    on (kE);
    block();
    off (kC);
    off (kE);
    block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kE }));
    // 200 ms is longer than the 120 ms window, so the chord stays because no key is down, not
    // because of the window.
    for (int i = 0; i < 20; ++i)
        block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kE }));

    on (kD);
    block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kD }));
    EXPECT_EQ (p->lowestHeldPitchClass.load(), kD % 12);
}

TEST_F (MidiIntake, SustainDefersReleasesUntilThePedalGoesUp)
{
    on (kG); // held throughout, so the chord keeps being published
    controller (64, 127);
    on (kC);
    block();
    EXPECT_TRUE (p->engine.sustain);
    off (kC);
    block();
    // The engine's key is up, but the pedal keeps the note in the chord.
    EXPECT_EQ (p->engine.velocity[kC], 0.0f);
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kG }));
    for (int i = 0; i < 20; ++i)
        block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kG }));

    // Pedal up at 240 samples into the block: C's release time is the pedal's, so it stays 5760 samples more.
    controller (64, 0, 240);
    block();
    EXPECT_FALSE (p->engine.sustain);
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kG }));
    // Pedal up falls at sample 10800, so C is due out at 16560. These blocks end at 16320; the
    // next ends at 16800.
    for (int i = 0; i < 11; ++i)
        block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kC, kG }));
    block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kG }));
}

TEST_F (MidiIntake, AllNotesOffAndAllSoundOffClearWithoutPublishing)
{
    for (const int number : { 123, 120 })
    {
        on (kC);
        on (kE);
        controller (64, 127);
        block();
        controller (number, 0);
        block();
        // The chord outlives the cleared keys; if C or E still counted as held, A below would join
        // them instead of standing alone.
        EXPECT_EQ (p->heldMask.load(), classes ({ kC, kE })) << number;
        EXPECT_FALSE (p->engine.sustain) << number;
        EXPECT_EQ (p->engine.heldCount[kC], 0) << number;
        EXPECT_EQ (p->engine.velocity[kE], 0.0f) << number;

        on (kA);
        block();
        EXPECT_EQ (p->heldMask.load(), classes ({ kA })) << number;
        off (kA);
        block();
    }
}

TEST_F (MidiIntake, NotesOnAnyChannelCountAndOtherEventsAreIgnored)
{
    midi.addEvent (juce::MidiMessage::noteOn (16, kE, (juce::uint8) 90), 0);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 1);
    midi.addEvent (juce::MidiMessage::programChange (1, 5), 2);
    block();
    EXPECT_EQ (p->heldMask.load(), classes ({ kE }));
    EXPECT_EQ (p->engine.heldCount[kE], 1);
}

namespace
{
// Finds a releasing voice too, as long as it is active; null means none plays the note.
const GrainVoice* voiceOn (const VoiceBank& bank, int note)
{
    for (const auto& voice : bank.voices)
        if (voice.active && voice.note == note)
            return &voice;
    return nullptr;
}
} // namespace

TEST_F (MidiIntake, InPlayModeNotesStartAndReleaseVoices)
{
    setPlain (*p, "freeze", 1.0f);
    setPlain (*p, "play", 1.0f);
    // A block must run before the notes so the engine has taken up the new settings.
    block();
    ASSERT_TRUE (p->engine.playMode);

    for (int i = 0; i < 9; ++i)
        on (kC);
    on (kE);
    block();
    ASSERT_NE (voiceOn (p->engine.playVoices, kC), nullptr);
    ASSERT_NE (voiceOn (p->engine.playVoices, kE), nullptr);

    for (int i = 0; i < 7; ++i)
        off (kC);
    block();
    EXPECT_FALSE (voiceOn (p->engine.playVoices, kC)->releasing) << "seven of eight counted presses released";
    off (kC);
    block();
    // The eighth release brings the counted presses to zero; the ninth press needs no release of
    // its own.
    EXPECT_TRUE (voiceOn (p->engine.playVoices, kC)->releasing);

    // The pedal holds a released key's voice until it goes up.
    controller (64, 127);
    off (kE);
    block();
    EXPECT_TRUE (voiceOn (p->engine.playVoices, kE)->sustained);
    EXPECT_FALSE (voiceOn (p->engine.playVoices, kE)->releasing);
    controller (64, 0);
    block();
    EXPECT_TRUE (voiceOn (p->engine.playVoices, kE)->releasing);
    EXPECT_FALSE (voiceOn (p->engine.playVoices, kE)->sustained);
}

TEST_F (MidiIntake, AllNotesOffReleasesHeldVoices)
{
    setPlain (*p, "freeze", 1.0f);
    setPlain (*p, "play", 1.0f);
    block();
    controller (64, 127);
    on (kG);
    block();
    off (kG);
    block();
    ASSERT_TRUE (voiceOn (p->engine.playVoices, kG)->sustained);
    // The key is already up and only the pedal holds the voice, so this must release it without a
    // pedal event.
    controller (123, 0);
    block();
    const auto* voice = voiceOn (p->engine.playVoices, kG);
    ASSERT_NE (voice, nullptr);
    EXPECT_TRUE (voice->releasing);
    EXPECT_FALSE (voice->sustained);
}
