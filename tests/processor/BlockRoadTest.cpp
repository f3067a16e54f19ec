// The block road: the record, channels and mono fold, bypass, tempo and meters.
#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <random>

using namespace testing_support;

namespace
{
// Checks the path from host to engine at two depths. The record tests set parameters and read the
// engine's record without needing audio, except for tempo, which needs a block run under this play
// head. The road tests push seeded noise or impulses through processBlock, often through two
// processors side by side, and compare samples exactly. The play head reports whatever the test
// stores in its position, and starts out reporting nothing. Buffers are processed in place, so a
// test that needs its input afterwards keeps a copy.
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};

// The same seed gives the same samples, which lets two processors be fed alike and a failure be
// repeated. Values stay within half of full scale.
juce::AudioBuffer<float> noise (int channels, int numSamples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> amplitude (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude (random));
    return buffer;
}

// Builds a fresh record from the current parameter values on each call, so a test can change a
// parameter and read the effect at once.
BlockParameters recordOf (VaelProcessor& p)
{
    BlockParameters record;
    p.makeBlockParameters (record);
    return record;
}

// Compares without tolerance, since the callers promise identical samples. The length comes from
// the first buffer, so the second must be at least as long.
bool sameSamples (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        if (a.getSample (channelA, i) != b.getSample (channelB, i))
            return false;
    return true;
}
} // namespace

TEST (BlockRecord, DefaultsReachTheEngineInItsUnits)
{
    auto p = makePreparedProcessor();
    const auto r = recordOf (*p);
    EXPECT_FLOAT_EQ (r.glitter, 0.6f);
    EXPECT_EQ (r.tail, 1);
    EXPECT_FLOAT_EQ (r.echo, 0.3f); // "echoOn" starts on
    EXPECT_EQ (r.echoTime, 3);
    // The stored shimmer amount is not 0 by default; the record shows 0 because the switch starts
    // off.
    EXPECT_EQ (r.shimmer, 0.0f);
    EXPECT_EQ (r.ghostSwell, 1);
    EXPECT_EQ (r.outputGain, 1.0f);
    EXPECT_EQ (r.hoveredMoon, -1);
    // -1 means that no picks apply, which differs from a mask with no bits set.
    EXPECT_EQ (r.pickMask, -1);
    // With no play head attached, the record falls back to 120 bpm and a bar of four quarter
    // notes.
    EXPECT_EQ (r.bpm, 120.0);
    EXPECT_EQ (r.barLength, 4.0);
    EXPECT_FALSE (r.editorOpen);
    EXPECT_EQ (r.grainSize, 1.0f);
    EXPECT_EQ (r.noteAttack, 0.015f);
    EXPECT_EQ (r.noteRelease, 0.5f);
}

TEST (BlockRecord, MoonAmountsAreZeroWhileTheirSwitchIsOff)
{
    auto p = makePreparedProcessor();
    // The member pointers let one loop check the same rule on four different pairs of record
    // fields.
    struct Moon { const char* on; const char* amount; const char* mode; float BlockParameters::*field; int BlockParameters::*modeField; };
    const Moon moons[] = { { "echoOn", "echo", "echoTime", &BlockParameters::echo, &BlockParameters::echoTime },
                           { "shimmerOn", "shimmer", "shimmerHeight", &BlockParameters::shimmer, &BlockParameters::shimmerHeight },
                           { "deepOn", "deep", "deepTail", &BlockParameters::deep, &BlockParameters::deepTail },
                           { "ghostOn", "ghost", "ghostSwell", &BlockParameters::ghost, &BlockParameters::ghostSwell } };
    for (const auto& m : moons)
    {
        setPlain (*p, m.amount, 0.8f);
        setPlain (*p, m.mode, 2.0f);
        setPlain (*p, m.on, 0.0f);
        // The switch gates the amount but not the mode, which still reads 2. Since 0.8 comes back
        // below when the switch turns on, the gate works on the record and leaves the stored
        // amount alone.
        EXPECT_EQ (recordOf (*p).*m.field, 0.0f) << m.amount;
        EXPECT_EQ (recordOf (*p).*m.modeField, 2) << m.mode;
        setPlain (*p, m.on, 1.0f);
        EXPECT_NEAR (recordOf (*p).*m.field, 0.8f, 1.0e-6f) << m.amount;
    }
}

TEST (BlockRecord, OutputIsALinearGain)
{
    auto p = makePreparedProcessor();
    // The gain is 10^(dB / 20): -24 gives 10^-1.2 = 0.0631 and 12 gives 10^0.6 = 3.981.
    for (const auto [db, gain] : { std::pair { 0.0f, 1.0f }, { -24.0f, 0.0631f }, { 12.0f, 3.981f } })
    {
        setPlain (*p, "output", db);
        EXPECT_NEAR (recordOf (*p).outputGain, gain, 0.001f) << db;
    }
}

TEST (BlockRecord, ValuesNearTheirDefaultsSnapToThem)
{
    auto p = makePreparedProcessor();
    struct Case { const char* id; float set; float expected; float BlockParameters::*field; };
    // The snap distance differs between parameters, so the cases sit on both sides of it. A
    // grainSize 0.0015 from its default snaps and one 0.003 away stays; for noteAttack 0.0001
    // snaps and 0.0003 stays; for grainDrift 0.0009 snaps and 0.0011 stays.
    const Case cases[] = {
        { "grainSize", 1.0015f, 1.0f, &BlockParameters::grainSize }, { "grainSize", 1.003f, 1.003f, &BlockParameters::grainSize },
        { "noteAttack", 0.0151f, 0.015f, &BlockParameters::noteAttack }, { "noteAttack", 0.0153f, 0.0153f, &BlockParameters::noteAttack },
        { "grainShape", 0.5015f, 0.5f, &BlockParameters::grainShape }, { "grainDrift", 0.0009f, 0.0f, &BlockParameters::grainDrift },
        { "grainDrift", 0.0011f, 0.0011f, &BlockParameters::grainDrift }, { "glideSpeed", 0.999f, 1.0f, &BlockParameters::glideSpeed },
        { "noteRelease", 0.5019f, 0.5f, &BlockParameters::noteRelease }, { "grainReverse", 0.0005f, 0.0f, &BlockParameters::grainReverse },
    };
    for (const auto& c : cases)
    {
        setPlain (*p, c.id, c.set);
        EXPECT_NEAR (recordOf (*p).*c.field, c.expected, 2.0e-6f) << c.id << " " << c.set;
        // A snapped value must be the default itself, bit for bit. A value that stays has been
        // through the parameter's range conversion, so it gets the tolerance above alone.
        if (c.expected != c.set)
            EXPECT_EQ (recordOf (*p).*c.field, c.expected) << c.id << " snaps exactly";
    }
}

TEST (BlockRecord, PickMaskBelongsToTheScaleItWasMadeFor)
{
    auto p = makePreparedProcessor();
    for (int i = 0; i < 12; ++i)
        setPlain (*p, VaelParameters::pickId (i).toRawUTF8(), (i == 0 || i == 4 || i == 7) ? 1.0f : 0.0f);
    // picksFor holds the scale's index plus one, so 3 belongs to scale 2, and 0 belongs to no
    // scale.
    setPlain (*p, "picksFor", 3.0f);
    setPlain (*p, "keyScale", 2.0f);
    // Picks 0, 4 and 7 set bits 1 + 16 + 128 = 145, which is 0x91.
    EXPECT_EQ (recordOf (*p).pickMask, 0x91);
    setPlain (*p, "keyScale", 1.0f);
    EXPECT_EQ (recordOf (*p).pickMask, -1);
    setPlain (*p, "keyScale", 2.0f);
    setPlain (*p, "picksFor", 0.0f);
    EXPECT_EQ (recordOf (*p).pickMask, -1);
    setPlain (*p, "picksFor", 3.0f);
    for (int i = 0; i < 12; ++i)
        setPlain (*p, VaelParameters::pickId (i).toRawUTF8(), 0.0f);
    // The scale matches here, but an empty selection also reads as no picks (-1) instead of a mask
    // of 0 that would allow no note.
    EXPECT_EQ (recordOf (*p).pickMask, -1);
}

TEST (BlockRecord, TempoAndBarLengthFromThePlayHead)
{
    auto p = makePreparedProcessor (48000.0, 256);
    FixedPlayHead head;
    p->setPlayHead (&head);

    // A play head is attached but its position is empty, so the defaults must hold. A block is run
    // after each change because a host's position is valid during processBlock.
    processSilence (*p, 256);
    EXPECT_EQ (recordOf (*p).bpm, 120.0);
    EXPECT_EQ (recordOf (*p).barLength, 4.0);

    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (90.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 });
    head.position = info;
    processSilence (*p, 256);
    EXPECT_EQ (recordOf (*p).bpm, 90.0);
    // Bars are counted in quarter notes: 6 * 4 / 8 = 3.
    EXPECT_EQ (recordOf (*p).barLength, 3.0);

    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 7, 4 });
    // Clearing the tempo while changing the signature shows that the two are taken separately: 90
    // stays, and the bar becomes 7 * 4 / 4 = 7.
    info.setBpm ({});
    head.position = info;
    processSilence (*p, 256);
    EXPECT_EQ (recordOf (*p).bpm, 90.0);
    EXPECT_EQ (recordOf (*p).barLength, 7.0);

    // Nothing reported, and a signature without a denominator: the last values stay.
    head.position = {};
    processSilence (*p, 256);
    // A denominator of 0 cannot be divided by, so the whole signature is ignored and the bar stays
    // at 7.
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 0 });
    head.position = info;
    processSilence (*p, 256);
    EXPECT_EQ (recordOf (*p).bpm, 90.0);
    EXPECT_EQ (recordOf (*p).barLength, 7.0);
    // The head is declared after the processor and so is destroyed first; detaching it keeps the
    // processor from holding a dangling pointer.
    p->setPlayHead (nullptr);
}

// Both processors start fresh and get the same blocks, so their engines stay in step. The stereo
// one receives the mono signal on both channels, and half the sum of its outputs must equal the
// mono output exactly.
TEST (BlockRoad, MonoOutputIsTheMeanOfTheEngineRunOnChannelZeroTwice)
{
    auto mono = makePreparedProcessor (48000.0, 512, 1, 1);
    auto stereo = makePreparedProcessor (48000.0, 512, 2, 2);
    juce::MidiBuffer midi;
    // Several blocks are run so that delayed and decaying sound from earlier ones is compared too.
    for (int block = 0; block < 8; ++block)
    {
        auto in = noise (1, 512, (unsigned) block);
        juce::AudioBuffer<float> monoBuffer (in);
        juce::AudioBuffer<float> stereoBuffer (2, 512);
        stereoBuffer.copyFrom (0, 0, in, 0, 0, 512);
        stereoBuffer.copyFrom (1, 0, in, 0, 0, 512);
        mono->processBlock (monoBuffer, midi);
        stereo->processBlock (stereoBuffer, midi);
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (monoBuffer.getSample (0, i), (stereoBuffer.getSample (0, i) + stereoBuffer.getSample (1, i)) * 0.5f);
    }
}

TEST (BlockRoad, MonoInputFeedsBothOutputChannels)
{
    auto monoIn = makePreparedProcessor (48000.0, 512, 1, 2);
    auto stereo = makePreparedProcessor (48000.0, 512, 2, 2);
    juce::MidiBuffer midi;
    for (int block = 0; block < 4; ++block)
    {
        auto in = noise (1, 512, 100u + (unsigned) block);
        juce::AudioBuffer<float> a (2, 512), b (2, 512);
        a.copyFrom (0, 0, in, 0, 0, 512);
        a.applyGain (1, 0, 512, 0.0f); // what a host leaves in an output-only channel is not ours to read
        b.copyFrom (0, 0, in, 0, 0, 512);
        b.copyFrom (1, 0, in, 0, 0, 512);
        monoIn->processBlock (a, midi);
        stereo->processBlock (b, midi);
        // Channel 1 of the first buffer held silence, so a match on the right as well shows that
        // channel 0 fed both sides.
        EXPECT_TRUE (sameSamples (a, 0, b, 0));
        EXPECT_TRUE (sameSamples (a, 1, b, 1));
    }
}

// The block is four times the prepared size. It must come back untouched, without memory being
// allocated to make room; the full wet mix makes processed sound easy to tell from the input.
TEST (BlockRoad, AMonoBlockLargerThanPreparedPassesUnprocessed)
{
    auto p = makePreparedProcessor (48000.0, 256, 1, 1);
    setPlain (*p, "mix", 1.0f);
    auto in = noise (1, 1024, 7u);
    juce::AudioBuffer<float> buffer (in);
    juce::MidiBuffer midi;
    // Counting starts after the test's own buffers are built, so their allocations stay out of the
    // count.
    testing_support::AllocationScope allocations;
    p->processBlock (buffer, midi);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_TRUE (sameSamples (buffer, 0, in, 0));
}

TEST (BlockRoad, BypassGivesTheInputBitForBitAfterTheFade)
{
    auto p = makePreparedProcessor (48000.0, 480);
    setPlain (*p, "mix", 1.0f);
    setPlain (*p, "bypass", 1.0f);
    juce::MidiBuffer midi;
    // A block is 480 / 48000 = 10 ms, so four blocks outlast the fade. The exact comparison below
    // holds only once bypassFade has reached 1.
    for (int block = 0; block < 4; ++block) // 20 ms of fade
    {
        auto buffer = noise (2, 480, (unsigned) block);
        p->processBlock (buffer, midi);
    }
    EXPECT_EQ (p->engine.bypassFade, 1.0f);
    for (int block = 0; block < 4; ++block)
    {
        auto in = noise (2, 480, 50u + (unsigned) block);
        juce::AudioBuffer<float> buffer (in);
        p->processBlock (buffer, midi);
        EXPECT_TRUE (sameSamples (buffer, 0, in, 0));
        EXPECT_TRUE (sameSamples (buffer, 1, in, 1));
        // Identical samples must also give identical meter readings.
        EXPECT_EQ (p->outputLevel.load(), p->inputLevel.load());
    }

    // Leaving bypass fades back from the dry sound.
    setPlain (*p, "bypass", 0.0f);
    auto buffer = noise (2, 480, 99u);
    p->processBlock (buffer, midi);
    // One 10 ms block covers half of the fade, so the value must lie strictly between its two
    // ends.
    EXPECT_LT (p->engine.bypassFade, 1.0f);
    EXPECT_GT (p->engine.bypassFade, 0.0f);
}

TEST (BlockRoad, MetersHoldPeaksAndFallOverAThirdOfASecond)
{
    auto p = makePreparedProcessor (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    // A negative peak on the right channel alone shows that the meter takes absolute values and
    // looks at both channels.
    buffer.setSample (1, 10, -0.8f);
    juce::MidiBuffer midi;
    p->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (p->inputLevel.load(), 0.8f);
    processSilence (*p, 480);
    // The fall is exponential with a time constant of 0.3 s, or 14400 samples: one silent block
    // gives 0.8 * exp(-480 / 14400), about 0.774.
    EXPECT_NEAR (p->inputLevel.load(), 0.8f * std::exp (-480.0f / (0.3f * 48000.0f)), 1.0e-6f);
    EXPECT_GT (p->lastBlockTime.load(), 0.0);
}

TEST (BlockRoad, ProcessingAllocatesNothing)
{
    auto p = makePreparedProcessor (48000.0, 512);
    p->editorOpen = true;
    setPlain (*p, "chords", 1.0f);
    juce::MidiBuffer midi;
    // Room for the events is reserved before any counting starts.
    midi.ensureSize (256);
    auto buffer = noise (2, 512, 3u);
    p->processBlock (buffer, midi); // warm-up
    for (int block = 0; block < 20; ++block)
    {
        // Notes 60 to 64 start in turn, while the offs run from 58 to 62. So some offs release a
        // note begun two blocks earlier (block 0 starts 60, block 2 ends it), some match nothing,
        // and 63 and 64 get no off. The sustain pedal goes down on even blocks and up on odd ones,
        // which mixes held and released notes.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 5, (juce::uint8) 90), 3);
        midi.addEvent (juce::MidiMessage::noteOff (1, 58 + block % 5), 100);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, block % 2 ? 0 : 127), 200);
        auto in = noise (2, 512, (unsigned) block);
        // The scope opens after the noise is made, so it covers processBlock alone.
        testing_support::AllocationScope allocations;
        p->processBlock (in, midi);
        EXPECT_EQ (allocations.count(), 0u) << block;
    }
}

TEST (BlockRoad, BypassWithGhostOnIsOneSecondLateLikeTheReportedLatency)
{
    constexpr int kBlockSize = 480;
    auto p = makePreparedProcessor (48000.0, kBlockSize);
    setPlain (*p, "ghostOn", 1.0f);
    setPlain (*p, "bypass", 1.0f);
    juce::MidiBuffer midi;
    // Five blocks are 50 ms, enough to finish the bypass fade before the impulse goes in.
    for (int block = 0; block < 5; ++block)
        processSilence (*p, kBlockSize);
    ASSERT_EQ (p->engine.bypassFade, 1.0f);

    const int impulseAt = 5 * kBlockSize + 123;
    int heardAt = -1;
    // The 110 blocks cover 52800 samples, so the output a second later falls inside the loop: 2523
    // + 48000 = 50523, which is sample 123 of block 105.
    for (int block = 5; block < 5 + 110; ++block)
    {
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        buffer.clear();
        if (block == 5)
        {
            buffer.setSample (0, 123, 1.0f);
            buffer.setSample (1, 123, -0.5f);
        }
        p->processBlock (buffer, midi);
        for (int i = 0; i < kBlockSize; ++i)
        {
            // Any sample other than exact zero counts as the impulse, so leaking wet sound or a
            // second copy fails the test as surely as a wrong delay. The unequal right value shows
            // that the channels are not mixed or swapped.
            if (buffer.getSample (0, i) != 0.0f)
            {
                EXPECT_EQ (heardAt, -1) << "one impulse in, one out";
                heardAt = block * kBlockSize + i;
                EXPECT_EQ (buffer.getSample (1, i), -0.5f);
            }
        }
    }
    EXPECT_EQ (heardAt - impulseAt, p->getLatencySamples());
    EXPECT_EQ (p->getLatencySamples(), 48000);

    p->reset();
    EXPECT_FALSE (p->engine.dryRingsCleared);
}
