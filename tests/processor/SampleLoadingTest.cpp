// The user's own sound in the processor: recording, files, failures that change nothing, the state round trip.
#include "ProcessorFixture.h"
#include "SoundFileFolder.h"

#include "processor/SampleIntake.h"
#include "processor/StateChunk.h"

#include <gtest/gtest.h>

using namespace testing_support;
using namespace sample_intake;

namespace
{
// Counts how often a gesture begins on one chosen parameter. The two empty overrides are there
// because the JUCE listener declares them pure virtual.
struct GestureCounter : juce::AudioProcessorListener
{
    // Index -1 matches no parameter, so nothing is counted until a test sets it.
    int index = -1, begins = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { begins += i == index ? 1 : 0; }
};

// A sine whose length is the seconds times the rate, cut to whole samples: 0.5 s at 48000 Hz gives
// 24000. The default 220 Hz is MIDI note 57, which the root checks rely on.
std::vector<float> toneOf (float seconds, float rate, float frequency = 220.0f, float amplitude = 0.5f)
{
    std::vector<float> x ((size_t) (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * std::sin (2.0f * juce::MathConstants<float>::pi * frequency * (float) i / rate);
    return x;
}

// Runs stereo blocks of the given input through the processor; returns the output's RMS.
float run (VaelProcessor& p, const std::vector<float>& input, int blocks, const juce::MidiBuffer& firstMidi = {})
{
    juce::AudioBuffer<float> buffer (2, 512);
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            // The position runs on across blocks, so the tone has no seam between them. Past the
            // end of the input the blocks are silent, and an empty vector gives silence
            // throughout.
            const auto k = (size_t) (b * 512 + i);
            const float x = k < input.size() ? input[k] : 0.0f;
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        // The first block alone carries the notes. Each block gets its own buffer, so events left
        // by processBlock cannot play twice.
        juce::MidiBuffer midi (b == 0 ? firstMidi : juce::MidiBuffer());
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);
    }
    // 1024 is two channels of 512 samples, all of them summed after processBlock replaced the
    // input in place. The block count must be above zero, or this divides by zero.
    return (float) std::sqrt (sum / (1024.0 * blocks));
}

using SampleFiles = testing_support::SoundFileFolder;
} // namespace

TEST_F (SampleFiles, ALoadedFileIsPlayedNamedAndSwitchesPlayOnInOneGesture)
{
    auto p = makePreparedProcessor();
    GestureCounter counter;
    counter.index = parameterOf (*p, "play").getParameterIndex();
    p->addListener (&counter);
    EXPECT_EQ (p->loadSampleFile (writeWav ("A4 kalimba.take.wav", toneOf (1.0f, 44100.0f, 440.0f), 44100.0)), "");
    // The counter is destroyed before the processor, so it must be taken off the list first or the
    // processor would keep a dangling pointer.
    p->removeListener (&counter);

    const auto overview = p->getWaveformOverview();
    EXPECT_EQ (overview.name, "A4 kalimba.take");
    EXPECT_EQ (overview.version, 1);
    EXPECT_EQ (overview.peaks.size(), 600u);
    // 440 Hz is MIDI note 69; the detected root may be off by a fifth of a semitone.
    EXPECT_NEAR (overview.rootNote, 69.0f, 0.2f);
    EXPECT_NEAR (overview.durationSeconds, 1.0f, 0.01f);
    EXPECT_TRUE (p->engine.samplePlayer.hasSample.load());
    EXPECT_EQ (parameterOf (*p, "play").getValue(), 1.0f);
    // Play goes on within a single gesture, so a host recording automation sees one edit and not
    // several.
    EXPECT_EQ (counter.begins, 1);
}

TEST_F (SampleFiles, FailuresGiveTheirMessageAndChangeNothing)
{
    auto p = makePreparedProcessor();
    ASSERT_EQ (p->loadSampleFile (writeWav ("first.wav", toneOf (0.5f, 48000.0f), 48000.0)), "");
    // The successful load turned play on. It is switched off here so that a failing load that
    // turned it on again would show.
    setPlain (*p, "play", 0.0f);
    const auto before = p->getWaveformOverview();

    const auto garbage = folder.getChildFile ("broken.wav");
    garbage.replaceWithText ("RIFF but nothing after");
    // Each row pairs a file with the message it must give. The click is 1000 samples, about 21 ms
    // at 48 kHz, which is too short even as a whole.
    const std::pair<juce::File, juce::String> cases[] = {
        { writeWav ("silent.wav", std::vector<float> (48000, 0.0f), 48000.0), silentMessage() },
        { writeWav ("click.wav", std::vector<float> (1000, 0.5f), 48000.0), tooShortMessage() },
        { garbage, cannotReadMessage() },
        { folder.getChildFile ("absent.flac"), cannotReadMessage() },
        { writeRawWav ("fast.wav", 2, 1000000, 4000, 4000), cannotReadMessage() },
        { writeRawWav ("wide.wav", 30000, 48000, 0xfffffff0u, 4000), cannotReadMessage() },
    };
    for (const auto& [file, message] : cases)
    {
        EXPECT_EQ (p->loadSampleFile (file), message) << file.getFileName();
        const auto after = p->getWaveformOverview();
        EXPECT_EQ (after.version, before.version);
        EXPECT_EQ (after.name, "first");
        EXPECT_TRUE (p->engine.samplePlayer.hasSample.load());
        EXPECT_EQ (parameterOf (*p, "play").getValue(), 0.0f);
    }
    // The source vector is shared with the engine, so it is read under the player's own mutex.
    const std::lock_guard<std::mutex> lock (p->engine.samplePlayer.mutex);
    // 0.5 s at 48000 Hz is 24000 samples. The sine starts at zero, but the margin kept in front of
    // the sound means that nothing is trimmed.
    EXPECT_EQ (p->engine.samplePlayer.source.size(), 24000u);
}

TEST (SampleLoading, RecordingTheInputBecomesTheSound)
{
    auto p = makePreparedProcessor();
    p->startRecording();
    // 94 blocks are 48128 samples, just enough to pass the whole second of input.
    run (*p, toneOf (1.0f, 48000.0f), 94);
    EXPECT_EQ (p->stopRecording(), "");
    const auto overview = p->getWaveformOverview();
    EXPECT_EQ (overview.name, "Recording");
    EXPECT_EQ (p->engine.recordState.load(), 0);
    EXPECT_NEAR (overview.rootNote, 57.0f, 0.2f);

    // Started and stopped with no block in between, so there is no audio to judge. The next
    // attempt does record, but only silence, and gets the other message.
    p->startRecording();
    EXPECT_EQ (p->stopRecording(), nothingRecordedMessage());
    p->startRecording();
    run (*p, std::vector<float> (48000, 0.0f), 20);
    EXPECT_EQ (p->stopRecording(), silentMessage());
    // An unchanged version shows that neither failed recording replaced the first one.
    EXPECT_EQ (p->getWaveformOverview().version, overview.version);
    EXPECT_EQ (p->stopRecording(), ""); // not recording: nothing to report
}

TEST (SampleLoading, AFullRecordingIsCollectedByTheAsyncUpdate)
{
    auto p = makePreparedProcessor (8000.0);
    p->startRecording();
    // 11 * 8000 / 512 is 171 in whole numbers, and the two added blocks bring it to 88576 samples,
    // which is past the 80000 that ten seconds need.
    run (*p, toneOf (11.0f, 8000.0f), 11 * 8000 / 512 + 2);
    // State 2 marks a full recording waiting to be collected. It stays until the message loop
    // runs, which names the sound and returns the state to 0.
    EXPECT_EQ (p->engine.recordState.load(), 2);
    runMessageLoop();
    EXPECT_EQ (p->engine.recordState.load(), 0);
    const auto overview = p->getWaveformOverview();
    EXPECT_EQ (overview.name, "Recording");
    // The input lasts eleven seconds but the recording holds ten, so the last second is not kept.
    EXPECT_NEAR (overview.durationSeconds, 10.0f, 0.01f);
}

TEST (SampleLoading, StateRoundTripWithFrozenSpanAndSoundThenANoteSounds)
{
    auto source = makePreparedProcessor (48000.0);
    source->setCurrentProgram (9);
    // These are set after the program, which would otherwise be free to overwrite them, so the
    // round trip covers more than the program's own values.
    setPlain (*source, "keyRoot", 2.0f);
    setPlain (*source, "position", 0.4f);
    // 261.63 Hz is MIDI note 60, the same key that is played at the end. The sound has a rate of
    // its own, 44100 Hz, in a processor running at 48000.
    ASSERT_EQ (source->acceptSample (toneOf (2.0f, 44100.0f, 261.63f), 44100.0f, "Kalimba"), "");
    // 150 blocks are 1.6 s of a 330 Hz tone, there so that freezing has something to hold; the
    // four silent blocks after it let the engine act on the switch.
    run (*source, toneOf (2.0f, 48000.0f, 330.0f), 150);
    setPlain (*source, "freeze", 1.0f);
    run (*source, {}, 4);
    {
        // The lock has a scope of its own, so it is released before the state is written;
        // std::mutex cannot be taken twice by one thread.
        const std::lock_guard<std::mutex> lock (source->engine.frozenBuffer.mutex);
        ASSERT_GT (source->engine.frozenBuffer.count, 0);
    }
    // Accepting the sound switched play on. The restored copy needs that too, or the key at the
    // end would add nothing.
    ASSERT_EQ (parameterOf (*source, "play").getValue(), 1.0f);

    juce::MemoryBlock block;
    source->getStateInformation (block);
    // The chunk is read directly first, so a section that was never written fails here and is not
    // mistaken for a fault in restoring.
    const auto chunk = readStateChunk (block.getData(), block.getSize());
    ASSERT_TRUE (chunk.has_value() && chunk->frozen.has_value() && chunk->sound.has_value());

    auto restored = makePreparedProcessor (48000.0);
    restored->setStateInformation (block.getData(), (int) block.getSize());
    for (int i = 0; i < source->getParameters().size(); ++i)
        EXPECT_EQ (restored->getParameters()[i]->getValue(), source->getParameters()[i]->getValue()) << i;
    EXPECT_EQ (restored->getCurrentProgram(), 9);

    {
        auto& a = source->engine.frozenBuffer;
        auto& b = restored->engine.frozenBuffer;
        const std::lock_guard<std::mutex> lockA (a.mutex);
        const std::lock_guard<std::mutex> lockB (b.mutex);
        ASSERT_EQ (b.count, a.count);
        EXPECT_EQ (b.rate, a.rate);
        EXPECT_EQ (b.root, a.root);
        // Samples are stored as 16-bit fractions of the peak, so one step is peak / 32767. The
        // small starting value keeps that tolerance above zero.
        float peak = 1.0e-6f;
        for (int i = 0; i < a.count; ++i)
            peak = std::max (peak, std::abs (a.samples[(size_t) i]));
        for (int i = 0; i < a.count; ++i)
            ASSERT_NEAR (b.samples[(size_t) i], a.samples[(size_t) i], peak / 32767.0f) << i;
    }
    {
        auto& a = source->engine.samplePlayer;
        auto& b = restored->engine.samplePlayer;
        const std::lock_guard<std::mutex> lockA (a.mutex);
        const std::lock_guard<std::mutex> lockB (b.mutex);
        ASSERT_EQ (b.source.size(), a.source.size());
        // The sound keeps its own rate and is not converted to the processor's 48000 Hz.
        EXPECT_EQ (b.sourceRate, 44100.0f);
        EXPECT_EQ (b.sourceRoot, a.sourceRoot);
        for (size_t i = 0; i < a.source.size(); ++i)
            ASSERT_NEAR (b.source[i], a.source[i], 0.7f / 32767.0f) << i;
    }
    EXPECT_EQ (restored->getWaveformOverview().name, "Kalimba");

    // The frozen pad sounds on its own; the key adds the restored sound on top of it.
    auto withoutNote = makePreparedProcessor (48000.0);
    // A twin restored from the same chunk and run for the same blocks, so the key is the only
    // difference between the two measurements.
    withoutNote->setStateInformation (block.getData(), (int) block.getSize());
    run (*restored, {}, 4);
    run (*withoutNote, {}, 4);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110), 0);
    const float played = run (*restored, {}, 40, note);
    const float unplayed = run (*withoutNote, {}, 40);
    // The added 0.001 keeps the comparison meaningful if the pad were silent: twice nothing would
    // otherwise be beaten by the faintest noise.
    EXPECT_GT (played, 2.0f * unplayed + 0.001f);
}

TEST (SampleLoading, AChunkWithoutASoundRemovesTheLoadedOne)
{
    // A processor that never got a sound writes a chunk without that section, which must mean "no
    // sound" on restoring and not "leave the current one".
    auto empty = makePreparedProcessor();
    juce::MemoryBlock block;
    empty->getStateInformation (block);

    auto p = makePreparedProcessor();
    ASSERT_EQ (p->acceptSample (toneOf (0.5f, 48000.0f), 48000.0f, "Mine"), "");
    p->setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FALSE (p->engine.samplePlayer.hasSample.load());
    const auto overview = p->getWaveformOverview();
    EXPECT_TRUE (overview.peaks.empty());
    EXPECT_EQ (overview.name, "");
    // -1 stands for no root note, since 0 is a valid one.
    EXPECT_EQ (overview.rootNote, -1.0f);
}
