// The display record: its layout, when it is published, the dropped hand-over and the scope trace.
#include "ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

using namespace testing_support;

// Follows display data from a processed block to the record a reader gets. Publication tests peek
// at the shared slot after each block to see whether it changed, while the display tests run
// blocks and then read the finished record through readSnapshot. The scope tests skip the
// processor and hand a ring of samples straight to traceScope. Publishing needs editorOpen to be
// set first, and a fixed record layout keeps the sizes and offsets listed here.
TEST (UiSnapshot, LayoutIsFixed)
{
    EXPECT_EQ (sizeof (UiSnapshot), 1044u);
    EXPECT_EQ (offsetof (UiSnapshot, inputLevel), 0u);
    EXPECT_EQ (offsetof (UiSnapshot, scaleNotes), 16u);
    EXPECT_EQ (offsetof (UiSnapshot, keyKnown), 68u);
    EXPECT_EQ (offsetof (UiSnapshot, chordMask), 72u);
    EXPECT_EQ (offsetof (UiSnapshot, glow), 80u);
    EXPECT_EQ (offsetof (UiSnapshot, echoPhase), 132u);
    EXPECT_EQ (offsetof (UiSnapshot, ghostAmount), 180u);
    EXPECT_EQ (offsetof (UiSnapshot, duckGain), 184u);
    EXPECT_EQ (offsetof (UiSnapshot, playRoot), 192u);
    EXPECT_EQ (offsetof (UiSnapshot, samplePosition), 200u);
    EXPECT_EQ (offsetof (UiSnapshot, recordedSeconds), 268u);
    EXPECT_EQ (offsetof (UiSnapshot, scope), 276u);

    // A record never published already reads as nothing detected: -1 marks a missing note, degree,
    // root or mask, and the scale holds all twelve semitones.
    const UiSnapshot fresh;
    EXPECT_EQ (fresh.detectedNote, -1.0f);
    EXPECT_EQ (fresh.scaleNotes.count, 12);
    EXPECT_EQ (fresh.scaleNotes.notes[11], 11);
    EXPECT_FALSE (fresh.keyKnown);
    EXPECT_EQ (fresh.pickMask, -1);
    EXPECT_EQ (fresh.strongestDegree, -1);
    EXPECT_EQ (fresh.duckGain, 1.0f);
    EXPECT_EQ (fresh.playRoot, -1);
    EXPECT_EQ (fresh.samplePosition[0], 0.0f);
}

namespace
{
// Each block's input is a little louder than the last, so every publication carries a new input level.
class Publication : public ::testing::Test
{
protected:
    std::unique_ptr<VaelProcessor> p;
    int blocksRun = 0;
    // No level equals -1, so the first peek counts as a publication whatever the slot holds.
    float lastSeen = -1.0f;

    // Must run before the first block, as it creates the processor and opens the editor flag that
    // publishing depends on.
    void prepare (int blockSize)
    {
        p = makePreparedProcessor (48000.0, blockSize);
        p->editorOpen = true;
    }

    // Runs one block and tells whether it published (by peeking at the slot, so it works while the test holds the lock).
    bool block (int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        // The meter holds peaks, so the input has to rise for the level to change each time. Block
        // 1 peaks at 0.0005 and block 2 at 0.001, and equal levels would look like no publication.
        const float amplitude = 0.0005f * (float) ++blocksRun;
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, (i % 2 ? 1.0f : -1.0f) * amplitude);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        const float seen = p->snapshotSlot.inputLevel;
        const bool published = seen != lastSeen;
        lastSeen = seen;
        return published;
    }
};
} // namespace

TEST_F (Publication, EveryBlockOf512At48kHz)
{
    prepare (512);
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE (block (512)) << i;
}

TEST_F (Publication, EverySeventhBlockOf64)
{
    prepare (64);
    EXPECT_TRUE (block (64)) << "the first block with an editor open publishes at once";
    // Seven blocks are 448 samples, about 9.3 ms, and six blocks (384 samples, 8 ms) are not yet
    // enough. Block 0 published, so the next ones due are 7, 14 and so on.
    for (int i = 1; i < 50; ++i)
        EXPECT_EQ (block (64), i % 7 == 0) << i;
}

TEST_F (Publication, NothingWhileNoEditorIsOpen)
{
    prepare (512);
    p->editorOpen = false;
    // The untouched slot reads 0, so the starting value must be 0 too, or the first peek would
    // pass for a publication.
    lastSeen = 0.0f;
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (block (512)) << i;
    EXPECT_EQ (p->readSnapshot().inputLevel, 0.0f);
}

TEST_F (Publication, ABusySlotDropsTheRecordAndTheNextComesOnTime)
{
    prepare (128);
    EXPECT_TRUE (block (128));
    // The test holds the lock as a reader would. The block runs on this same thread, so a
    // processor that waited for the lock would hang here; it has to give up its record instead.
    p->snapshotBusy.enter();
    const UiSnapshot held = p->snapshotSlot;
    for (int i = 0; i < 4; ++i) // the fourth block is due, and finds the slot taken
        block (128);
    EXPECT_EQ (p->snapshotSlot.inputLevel, held.inputLevel);
    p->snapshotBusy.exit();
    lastSeen = held.inputLevel;
    // The dropped record is not retried on the next block. Another full interval passes, three
    // quiet blocks and then the fourth, just as after a successful publication.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (block (128)) << i;
    EXPECT_TRUE (block (128));
}

TEST (DisplaySnapshot, SilenceShowsNoNoteAndTheKeyInUse)
{
    auto p = makePreparedProcessor (48000.0, 512);
    p->editorOpen = true;
    setPlain (*p, "keyRoot", 7.0f);
    setPlain (*p, "keyScale", 1.0f);
    for (int i = 0; i < 10; ++i)
        processSilence (*p, 512);
    const auto s = p->readSnapshot();
    EXPECT_EQ (s.detectedNote, -1.0f);
    EXPECT_EQ (s.strongestDegree, -1);
    EXPECT_EQ (s.root, 7);
    EXPECT_EQ (s.scale, 1);
    EXPECT_EQ (s.scaleNotes.count, 7);
    EXPECT_TRUE (s.keyKnown);
    EXPECT_EQ (s.pickMask, -1);
    EXPECT_EQ (s.playRoot, -1);
    EXPECT_FALSE (s.recording);
    // A fresh record holds 0 here, so -1 also shows that the voices were really written as idle.
    for (float position : s.samplePosition)
        EXPECT_EQ (position, -1.0f);
    EXPECT_NEAR (s.echoAmount, 0.3f, 1.0e-6f);
    EXPECT_EQ (s.duckGain, 1.0f);
}

namespace
{
constexpr int kRing = 8192;

// Each sample is its index plus one, so a trace value tells which place in the ring it came from.
std::vector<float> indexRing()
{
    std::vector<float> ring (kRing);
    for (int i = 0; i < kRing; ++i)
        ring[(size_t) i] = 1.0f + (float) i; // positive: the trigger's low-pass never crosses zero
    return ring;
}
} // namespace

TEST (ScopeTrace, WithoutACrossingItStartsSpanSamplesBehindTheWriteIndex)
{
    const auto ring = indexRing();
    std::array<float, UiSnapshot::kScopePoints> trace {};
    UiScope::traceScope (trace, ring.data(), kRing, 8000, 48000.0f);
    // Each of the 192 points averages k = 10 samples, so the trace starts at 8000 - 1920 = 6080.
    // Point 0 is the mean of indices 6080 to 6089, giving 6085.5, and the last point ends at index
    // 7999, just behind the write index.
    const int k = 1920 / 192; // trunc(0.04 · 48000) / 192
    const int start = 8000 - 192 * k;
    EXPECT_FLOAT_EQ (trace[0], 1.0f + (float) start + 0.5f * (float) (k - 1));
    EXPECT_FLOAT_EQ (trace[191], 1.0f + (float) (start + 191 * k) + 0.5f * (float) (k - 1));
}

TEST (ScopeTrace, StaysInsideTheRingAtEveryRate)
{
    const auto ring = indexRing();
    for (const float rate : { 8000.0f, 44100.0f, 96000.0f, 192000.0f, 201600.0f, 384000.0f, 768000.0f })
    {
        for (const int write : { 0, 10, 4096, 8191 })
        {
            std::array<float, UiSnapshot::kScopePoints> trace {};
            UiScope::traceScope (trace, ring.data(), kRing, write, rate);
            // The limits matter at both ends of the list. At 8000 Hz the span is 320 samples and k
            // is 1; at 768000 Hz k would be 160, but 42 is the most that fits, as 192 * 42 = 8064
            // stays below 8192.
            const int k = std::clamp ((int) (0.04f * rate) / 192, 1, (kRing - 1) / 192);
            // C++ remainders keep the sign of the dividend, hence the second step: for write 0 and
            // k = 42, -8064 becomes 128.
            const int start = ((write - 192 * k) % kRing + kRing) % kRing;
            // Point 0 averages k samples from the start on; far from the wrap that is their middle index.
            if (start + k <= kRing)
                EXPECT_FLOAT_EQ (trace[0], 1.0f + (float) start + 0.5f * (float) (k - 1)) << rate << " " << write;
            // An average of samples in the ring stays between 1 and 8192.
            for (float v : trace)
                ASSERT_TRUE (v >= 1.0f && v <= (float) kRing) << rate << " " << write;
        }
    }
}

TEST (ScopeTrace, ASteadyToneStandsStill)
{
    const float rate = 48000.0f;
    std::vector<float> ring (kRing);
    for (int i = 0; i < kRing; ++i)
        ring[(size_t) i] = std::sin (6.2831853f * 220.0f * (float) i / rate);
    std::array<float, UiSnapshot::kScopePoints> first {}, later {};
    UiScope::traceScope (first, ring.data(), kRing, 6000, rate);
    // A 220 Hz period is about 218 samples, so 77 samples later the tone is at another phase, and
    // the trigger has to line the two traces up. The sine moves by at most 0.029 per sample, so
    // the tolerance allows less than two samples of drift.
    UiScope::traceScope (later, ring.data(), kRing, 6000 + 77, rate);
    for (int i = 0; i < UiSnapshot::kScopePoints; ++i)
        EXPECT_NEAR (first[(size_t) i], later[(size_t) i], 0.05f) << i;
}

TEST (DisplaySnapshot, APlayVoiceOnTheRootGlowsItsDegreeFully)
{
    auto p = makePreparedProcessor (48000.0, 64);
    p->editorOpen = true;
    setPlain (*p, "keyRoot", 2.0f);
    setPlain (*p, "keyScale", 1.0f);
    // The voice is planted by hand, without a note event, so activeCount has to be raised along
    // with it.
    auto& voice = p->engine.playVoices.voices[3];
    voice.active = true;
    voice.note = 62; // D, the root
    voice.gain = 1.0f;
    voice.envelope = 1.0f;
    p->engine.playVoices.activeCount = 1;
    // One short block is enough, since the first block with an editor open publishes at once.
    processSilence (*p, 64);
    const auto s = p->readSnapshot();
    // Note 62 is 5 * 12 + 2, the root itself, so its glow lands on degree 0.
    EXPECT_FLOAT_EQ (s.glow[0], 1.5f);
    EXPECT_EQ (s.glow[1], 0.0f);
    // A played voice lights its degree but does not count as a detected one.
    EXPECT_EQ (s.strongestDegree, -1);
    EXPECT_FALSE (s.playMode);
    EXPECT_EQ (s.playRoot, -1);
}

TEST (DisplaySnapshot, SampleVoicesShowTheirPlaceInTheSound)
{
    auto p = makePreparedProcessor (48000.0, 512);
    p->editorOpen = true;
    std::vector<float> sound (48000);
    for (size_t i = 0; i < sound.size(); ++i)
        sound[i] = 0.3f * std::sin (6.2831853f * 220.0f * (float) i / 48000.0f);
    // 57 is the MIDI note of the 220 Hz tone generated above.
    p->engine.samplePlayer.load (sound.data(), (int) sound.size(), 48000.0f, 57.0f);
    setPlain (*p, "play", 1.0f);
    setPlain (*p, "position", 0.5f);
    processSilence (*p, 512); // the sound is swapped in and sample mode starts

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p->processBlock (buffer, midi);
    processSilence (*p, 512);

    const auto s = p->readSnapshot();
    EXPECT_TRUE (s.sampleLoaded);
    int sounding = 0;
    for (size_t j = 0; j < s.samplePosition.size(); ++j)
    {
        if (s.samplePosition[j] >= 0.0f)
        {
            ++sounding;
            EXPECT_NEAR (s.samplePosition[j], 0.5f, 0.01f);
            EXPECT_GT (s.sampleEnvelope[j], 0.0f);
        }
        else
        {
            EXPECT_EQ (s.samplePosition[j], -1.0f);
        }
    }
    // One key gives one sounding voice; the remaining slots must read exactly -1.
    EXPECT_EQ (sounding, 1);
}
