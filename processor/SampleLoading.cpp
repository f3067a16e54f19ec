// The user's own sound in the processor: recording, loading a file, accepting, clearing.
#include "VaelProcessor.h"

#include "PitchTracker.h"
#include "SampleIntake.h"

#include <new>

namespace
{
// A recording goes from idle to recording to full, and finishRecording takes it back to idle once
// the samples are copied.
constexpr int32_t kRecordIdle = 0;
constexpr int32_t kRecording = 1;
constexpr int32_t kRecordFull = 2;
} // namespace

void VaelProcessor::startRecording()
{
    recordingNotified.exchange (false);
    engine.recordCount.exchange (0);
    // Set last, so the audio thread cannot see the recording state while the old count is still in
    // place.
    engine.recordState.exchange (kRecording);
}

juce::String VaelProcessor::stopRecording()
{
    auto expected = kRecording;
    // Only a running recording becomes full. If it is already full it stays so, and if idle,
    // finishRecording returns an empty text.
    engine.recordState.compare_exchange_strong (expected, kRecordFull);
    return finishRecording();
}

juce::String VaelProcessor::finishRecording()
{
    if (engine.recordState.load() != kRecordFull)
        return {};

    // The audio thread no longer writes the buffer once the state is full.
    const auto count = (size_t) juce::jlimit (0, (int) engine.recordBuffer.size(), engine.recordCount.load());
    // Copied before the state goes back to idle, since a new recording could then overwrite the
    // buffer.
    std::vector<float> samples (engine.recordBuffer.begin(), engine.recordBuffer.begin() + (std::ptrdiff_t) count);
    engine.recordState.exchange (kRecordIdle);
    recordingNotified.exchange (false);

    if (samples.empty())
        return sample_intake::nothingRecordedMessage();
    return acceptSample (std::move (samples), engine.getSampleRate(), "Recording");
}

// Recordings and files both end here. A rejected sound returns before the engine is touched, so
// the one already loaded stays.
juce::String VaelProcessor::acceptSample (std::vector<float> samples, float rate, const juce::String& name)
{
    std::vector<float> sound;
    const auto message = sample_intake::prepareSound (std::move (samples), rate, sound);
    if (message.isNotEmpty())
        return message;

    // Detected on the trimmed and levelled sound, and the same root goes to the player and the
    // overview so that they agree.
    const float root = detectRootNote (sound.data(), (int) sound.size(), rate);
    engine.samplePlayer.load (sound.data(), (int) sound.size(), rate, root);
    setWaveformOverview (sound.data(), sound.size(), rate, root, name);

    // A new sound should play from MIDI at once.
    if (switches.play != nullptr && ! switches.play->get())
    {
        // Sent as a complete gesture, as if the user had pressed the switch, so the host can
        // record it.
        switches.play->beginChangeGesture();
        switches.play->setValueNotifyingHost (1.0f);
        switches.play->endChangeGesture();
    }
    return {};
}

juce::String VaelProcessor::loadSampleFile (const juce::File& file)
{
    try
    {
        sample_intake::SoundFile sound;
        const auto message = sample_intake::readSoundFile (file, sound);
        if (message.isNotEmpty())
            return message;
        return acceptSample (std::move (sound.mono), sound.rate, sound.name);
    }
    catch (const std::bad_alloc&)
    {
        // readSoundFile handles its own memory failures; this also covers those raised while the
        // sound is prepared and accepted.
        return sample_intake::cannotReadMessage();
    }
}

void VaelProcessor::clearSample()
{
    engine.samplePlayer.clear();
    // No samples and a root of -1 stand for having no sound. The play switch keeps its setting.
    setWaveformOverview (nullptr, 0, 0.0f, -1.0f, {});
}
