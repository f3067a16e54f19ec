// Saving and restoring the processor's state: parameters, program, frozen span, and damaged chunks.
#include "ProcessorFixture.h"

#include "processor/StateChunk.h"

#include <gtest/gtest.h>

#include <climits>

using namespace testing_support;

namespace
{
// Copies the state into a block of its own, so a test can restore it elsewhere or damage its bytes
// without touching the processor it came from.
juce::MemoryBlock stateOf (VaelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (VaelProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Reads the normalised values in getParameters() order, so the results of two processors can be
// compared element by element.
std::vector<float> parameterValues (VaelProcessor& p)
{
    std::vector<float> values;
    for (const auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Puts a quiet sine straight into the engine's frozen buffer, with no audio processed. The vector
// is 100 zeros longer than count, so its size and the length of the span differ.
void fillFrozenSpan (VaelProcessor& p, int count, float rate, int root)
{
    auto& frozen = p.engine.frozenBuffer;
    const std::lock_guard<std::mutex> lock (frozen.mutex);
    frozen.samples.assign ((size_t) count + 100, 0.0f);
    for (int i = 0; i < count; ++i)
        frozen.samples[(size_t) i] = 0.4f * std::sin (0.05f * (float) i);
    frozen.count = count;
    frozen.rate = rate;
    frozen.root = root;
}

// Feeds a sine through both channels in blocks of 512 and stops at the first output sample that is
// NaN or infinite.
bool blockIsFinite (VaelProcessor& p, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        // The sample index runs on across blocks (block 2 starts at 1024), so the sine makes no
        // jump at a block boundary.
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, buffer.getSample (1, i) * 0.0f + 0.2f * std::sin (0.03f * (float) (b * 512 + i)));
        buffer.copyFrom (1, 0, buffer, 0, 0, 512);
        midi.clear();
        // The note starts in the second block, so one block runs before it. No note-off follows,
        // so later blocks run with the key still held.
        if (b == 1)
            midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
    }
    return true;
}
} // namespace

TEST (StateSaving, ParametersProgramAndFrozenSpanComeBack)
{
    auto source = makePreparedProcessor (44100.0);
    source->setCurrentProgram (21);
    setPlain (*source, "keyRoot", 7.0f);
    setPlain (*source, "output", -6.5f);
    // Both switches must be on before the state is taken, or the chunk holds no frozen span.
    setPlain (*source, "play", 1.0f);
    setPlain (*source, "freeze", 1.0f);
    source->parameters.state.setProperty ("userPreset", "Late Night", nullptr);
    fillFrozenSpan (*source, 44100, 44100.0f, 57);

    const auto block = stateOf (*source);
    // The rates differ on purpose: the span has to come back with its own 44100 Hz and not take on
    // the 48000 Hz of the processor that loads it.
    auto restored = makePreparedProcessor (48000.0);
    restore (*restored, block);

    EXPECT_EQ (parameterValues (*restored), parameterValues (*source));
    EXPECT_EQ (restored->getCurrentProgram(), 21);
    EXPECT_EQ (restored->parameters.state.getProperty ("userPreset"), juce::var ("Late Night"));
    auto& frozen = restored->engine.frozenBuffer;
    {
        // The scope ends the lock before blockIsFinite, so this thread doesn't hold the mutex
        // while it calls processBlock.
        const std::lock_guard<std::mutex> lock (frozen.mutex);
        EXPECT_EQ (frozen.count, 44100);
        EXPECT_EQ (frozen.rate, 44100.0f);
        EXPECT_EQ (frozen.root, 57);
        // At 48000 Hz this is 144016 samples, far more than the 44100 restored: the buffer must
        // keep its full room and not shrink to the span.
        EXPECT_GE (frozen.samples.size(), (size_t) (3 * 48000 + 16));
        // The tolerance is one 16-bit step of a signal peaking at 0.4, about 0.0000122, so
        // rounding to that grid passes and anything much coarser fails.
        for (int i = 0; i < 44100; ++i)
            ASSERT_NEAR (frozen.samples[(size_t) i], 0.4f * std::sin (0.05f * (float) i), 0.4f / 32767.0f) << i;
        // Read before any block has been processed on the restored processor.
        EXPECT_TRUE (frozen.restorePending.load());
    }
    EXPECT_TRUE (blockIsFinite (*restored, 4));
}

TEST (StateSaving, TheFrozenSpanIsSavedOnlyWithPlayAndFreezeOn)
{
    auto p = makePreparedProcessor();
    fillFrozenSpan (*p, 1000, 48000.0f, 60);
    // The buffer stays filled throughout, so the switches alone decide: play 1 with freeze 0 must
    // leave the span out, while 1 and 1 must store it.
    for (const auto& [play, freeze] : { std::pair { 0.0f, 1.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f } })
    {
        setPlain (*p, "play", play);
        setPlain (*p, "freeze", freeze);
        // The block lives inside the lambda until its raw bytes have been read; afterwards only
        // the parsed result is used.
        const auto read = [&] { auto b = stateOf (*p); return readStateChunk (b.getData(), b.getSize()); }();
        ASSERT_TRUE (read.has_value());
        EXPECT_EQ (read->frozen.has_value(), play > 0.5f && freeze > 0.5f);
    }
}

TEST (StateSaving, AWrongTagChangesNothing)
{
    auto p = makePreparedProcessor();
    auto other = makePreparedProcessor();
    // The two processors must differ here, or a chunk accepted by mistake would leave equal values
    // and go unnoticed.
    setPlain (*other, "glitter", 0.1f);
    auto block = stateOf (*other);
    // One changed letter in the tag must get the whole chunk refused, although all the bytes after
    // it are intact.
    static_cast<char*> (block.getData())[0] = 'W';
    const auto before = parameterValues (*p);
    restore (*p, block);
    p->setStateInformation (nullptr, 100);
    // Converted to size_t, -5 would become an enormous length, so it has to be refused while it is
    // still signed.
    p->setStateInformation (block.getData(), -5);
    EXPECT_EQ (parameterValues (*p), before);
}

TEST (StateSaving, UnusableParameterXmlOrValuesLeaveTheParametersAsTheyAre)
{
    auto p = makePreparedProcessor();
    setPlain (*p, "glitter", 0.25f);
    setPlain (*p, "bloom", 0.75f);
    const auto before = parameterValues (*p);
    // The chunk around each string is well formed, because writeStateChunk builds it; only the XML
    // inside is unusable. The first string does parse, but its root tag is the wrong one.
    for (const char* xml : { "<OTHER/>", "not xml at all", "" })
    {
        StateChunk chunk;
        chunk.parameterXml = xml;
        juce::MemoryBlock block;
        writeStateChunk (chunk, block);
        restore (*p, block);
        EXPECT_EQ (parameterValues (*p), before) << xml;
    }

    StateChunk chunk;
    // A bad value costs only its own parameter: glitter keeps the 0.25 set above, while bloom from
    // the same tree moves from 0.75 to 0.5.
    chunk.parameterXml = "<VAEL><PARAM id=\"glitter\" value=\"nan\"/><PARAM id=\"bloom\" value=\"0.5\"/></VAEL>";
    juce::MemoryBlock block;
    writeStateChunk (chunk, block);
    restore (*p, block);
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue ("glitter")->load(), 0.25f);
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue ("bloom")->load(), 0.5f);
}

TEST (StateSaving, RestoringGhostOnReportsItsLatency)
{
    auto source = makePreparedProcessor (44100.0);
    setPlain (*source, "ghostOn", 1.0f);
    auto restored = makePreparedProcessor (44100.0);
    EXPECT_EQ (restored->getLatencySamples(), 0);
    restore (*restored, stateOf (*source));
    // One second at the prepared rate. The restore itself has to update the latency, as no block
    // is processed and nothing is prepared again in between.
    EXPECT_EQ (restored->getLatencySamples(), 44100);
}

TEST (StateSaving, DamagedChunksNeverCrashOrLeaveNonFiniteSound)
{
    auto source = makePreparedProcessor();
    setPlain (*source, "play", 1.0f);
    setPlain (*source, "freeze", 1.0f);
    fillFrozenSpan (*source, 9000, 48000.0f, 62);
    const auto original = stateOf (*source);
    const auto* bytes = static_cast<const uint8_t*> (original.getData());

    auto p = makePreparedProcessor();
    // The fixed seed repeats the same damage on each run, so a trial number printed by a failure
    // can be reproduced.
    juce::Random random (0xc0ffee);
    for (int trial = 0; trial < 300; ++trial)
    {
        // Each trial damages a fresh copy, so damage doesn't add up in the bytes. The processor is
        // shared, though, and carries over whatever earlier trials restored.
        std::vector<uint8_t> damaged (bytes, bytes + original.getSize());
        // Every third trial cuts the chunk to between 0 and size - 1 bytes; the others keep the
        // length and flip one to six single bits. Cut chunks get no flips, which also avoids
        // picking an index in an empty vector.
        if (trial % 3 == 0)
            damaged.resize ((size_t) random.nextInt ((int) damaged.size()));
        const int flips = trial % 3 == 0 ? 0 : 1 + random.nextInt (6);
        for (int f = 0; f < flips; ++f)
            damaged[(size_t) random.nextInt ((int) damaged.size())] ^= (uint8_t) (1u << random.nextInt (8));

        p->setStateInformation (damaged.data(), (int) damaged.size());
        for (const auto* parameter : p->getParameters())
            ASSERT_TRUE (std::isfinite (parameter->getValue())) << trial;
        // Parameters are checked after each trial, the sound after every tenth, which makes 30
        // renders of three blocks.
        if (trial % 10 == 0)
            ASSERT_TRUE (blockIsFinite (*p, 3)) << trial;
    }
    EXPECT_TRUE (blockIsFinite (*p, 3));
}

TEST (StateSaving, HostileRootsRestoreAsNoRootAndNothingStalls)
{
    auto p = makePreparedProcessor();
    setPlain (*p, "play", 1.0f);
    setPlain (*p, "freeze", 1.0f);
    StateChunk chunk;
    // The chunk carries this processor's own parameters, so play and freeze are still on after the
    // restore.
    chunk.parameterXml = p->parameters.copyState().createXml()->toString();
    std::vector<float> tone (24000);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin (0.04f * (float) i);
    // The chunk is built by hand because the roots have to be extreme: the largest int for the
    // frozen span and infinity for the sound. Both must come back as -1, which stands for no root.
    chunk.frozen = StoredFrozenSpan { 48000.0f, INT_MAX, tone };
    chunk.sound = StoredSound { "odd", 48000.0f, std::numeric_limits<float>::infinity(), tone };
    juce::MemoryBlock block;
    writeStateChunk (chunk, block);

    restore (*p, block);
    {
        const std::lock_guard<std::mutex> lock (p->engine.frozenBuffer.mutex);
        EXPECT_EQ (p->engine.frozenBuffer.root, -1);
    }
    {
        const std::lock_guard<std::mutex> lock (p->engine.samplePlayer.mutex);
        EXPECT_EQ (p->engine.samplePlayer.sourceRoot, -1.0f);
    }
    // The overview holds its own copy of the root, so it is checked apart from the sample
    // player's.
    EXPECT_EQ (p->getWaveformOverview().rootNote, -1.0f);
    EXPECT_TRUE (blockIsFinite (*p, 6));
}
