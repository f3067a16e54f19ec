// Reading, checking, trimming and normalising the user's sound on the message thread.
#include "SampleIntake.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <new>

namespace sample_intake
{
// An empty string means success to callers, so none of these messages may be empty.
const juce::String& silentMessage()
{
    static const juce::String text ("That sound is silent.");
    return text;
}

const juce::String& tooShortMessage()
{
    // The 50 ms is written out by hand and must follow kMinSeconds.
    static const juce::String text ("That sound is too short to play (under 50 ms).");
    return text;
}

const juce::String& cannotReadMessage()
{
    static const juce::String text ("VELDORAN can't read that file (WAV, AIFF, FLAC, MP3 or Ogg).");
    return text;
}

const juce::String& nothingRecordedMessage()
{
    static const juce::String text ("Nothing came in while recording. Is VELDORAN hearing a sound (the IN meter)?");
    return text;
}

namespace
{
constexpr int kFramesPerRead = 4096;

// More than one format may claim a file, so each gets a fresh stream until one yields a reader.
// The reader owns its stream and can outlive the format manager.
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;
        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
            continue;
        // The format deletes the stream when it cannot read it.
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return nullptr;
}

// Applied to the rate in a file's header and again in prepareSound, which also receives
// recordings.
bool usableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= kMinRate && rate <= kMaxRate;
}

juce::String readMono (juce::AudioFormatReader& reader, SoundFile& result)
{
    const int channels = (int) reader.numChannels;
    // These checks come before any allocation, because the rate and the channel count set the
    // buffer sizes below.
    if (! usableRate (reader.sampleRate) || reader.lengthInSamples <= 0 || channels < 1 || channels > kMaxChannels)
        return cannotReadMessage();

    // At 48 kHz this is 960,000 frames, so a three-minute file is cut to its first 20 seconds.
    const auto limit = (int64_t) (kMaxFileSeconds * reader.sampleRate);
    const int64_t total = std::min ((int64_t) reader.lengthInSamples, limit);

    std::vector<float> mono ((size_t) total, 0.0f);
    juce::AudioBuffer<float> piece (channels, kFramesPerRead);
    // Averaging keeps the mix from exceeding the loudest channel: 0.8 and 0.4 in stereo give 0.6.
    const float share = 1.0f / (float) channels;
    for (int64_t start = 0; start < total; start += kFramesPerRead)
    {
        const int frames = (int) std::min ((int64_t) kFramesPerRead, total - start);
        piece.clear();
        if (! reader.read (piece.getArrayOfWritePointers(), channels, start, frames))
            return cannotReadMessage();
        for (int c = 0; c < channels; ++c)
        {
            const float* in = piece.getReadPointer (c);
            for (int i = 0; i < frames; ++i)
                if (std::isfinite (in[i]))
                    mono[(size_t) (start + i)] += in[i] * share;
        }
    }

    result.mono = std::move (mono);
    result.rate = (float) reader.sampleRate;
    return {};
}
} // namespace

juce::String readSoundFile (const juce::File& file, SoundFile& result)
{
    try
    {
        auto reader = openReader (file);
        if (reader == nullptr)
            return cannotReadMessage();
        const auto message = readMono (*reader, result);
        // Samples, rate and name are filled in only on success, so after an error `result` is as
        // the caller passed it.
        if (message.isEmpty())
            result.name = file.getFileNameWithoutExtension();
        return message;
    }
    catch (const std::bad_alloc&)
    {
        return cannotReadMessage();
    }
}

// The samples come by value because broken ones are zeroed in place. `prepared` is not touched
// until every check has passed.
juce::String prepareSound (std::vector<float> samples, float rate, std::vector<float>& prepared)
{
    if (! usableRate (rate))
        return cannotReadMessage();

    float peak = 0.0f;
    for (auto& x : samples)
    {
        if (! std::isfinite (x))
            x = 0.0f;
        peak = std::max (peak, std::abs (x));
    }
    // Empty input has a peak of 0 and leaves here, so the loops below can count on at least one
    // sample.
    if (peak < kSilentPeak)
        return silentMessage();

    const auto count = (int64_t) samples.size();
    int64_t first = 0;
    // No bounds check is needed, as the peak sample itself ends the loop. The limits follow the
    // peak: at 0.5 the sound starts at 0.01 and ends at 0.005, the lower end limit keeping more of
    // a fading tail.
    while (std::abs (samples[(size_t) first]) < 0.02f * peak)
        ++first;
    int64_t last = count - 1;
    while (last > first && std::abs (samples[(size_t) last]) < 0.01f * peak)
        --last;

    // The margins stop at the ends of the input. At 48 kHz they are about 480 samples before and
    // 2400 after.
    const int64_t start = std::max (first - (int64_t) (0.01f * rate), (int64_t) 0);
    const int64_t end = std::min (last + 1 + (int64_t) (0.05f * rate), count);
    // The length includes the margins, so a single click followed by 50 ms of silence still
    // passes.
    if (end - start < (int64_t) (kMinSeconds * rate))
        return tooShortMessage();

    prepared.assign (samples.begin() + start, samples.begin() + end);
    // Summed in double, since a float would lose small squares over hundreds of thousands of
    // samples.
    double sum = 0.0;
    for (const float x : prepared)
        sum += (double) x * x;
    const auto rms = (float) std::sqrt (sum / (double) prepared.size());
    // The smallest gain wins. With an RMS of 0.02 and a peak of 0.5 the candidates are 5, 1.4 and
    // 31.6, so 1.4 brings the peak to 0.7 and the RMS stays below target. The peak measured before
    // trimming still holds, because trimming never removes that sample.
    const float gain = std::min ({ kTargetRms / std::max (rms, 1.0e-6f), kMaxPeak / peak, kMaxGain });
    for (auto& x : prepared)
        x *= gain;
    return {};
}
} // namespace sample_intake
