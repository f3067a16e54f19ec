// A temporary folder of sound files for tests: well-formed WAV files and WAV headers that lie.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace testing_support
{
// Gives each test its own folder, made in SetUp and deleted with its contents in TearDown. The
// writeWav overloads go through the real WAV writer, the mono one by way of the buffer one, while
// writeRawWav lays out the header by hand so that its fields can disagree with the data.
class SoundFileFolder : public ::testing::Test
{
protected:
    // Supplies an unused name and must stay declared before folder, which is initialised from it.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();

    void SetUp() override { folder.createDirectory(); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File writeWav (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, int bits = 16)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        // The writer is destroyed on return, which completes the header and closes the file before
        // the caller opens it.
        return file;
    }

    juce::File writeWav (const juce::String& name, const std::vector<float>& mono, double rate, int bits = 16)
    {
        juce::AudioBuffer<float> audio (1, (int) mono.size());
        audio.copyFrom (0, 0, mono.data(), (int) mono.size());
        return writeWav (name, audio, rate, bits);
    }

    // A 16-bit PCM header whose fields say whatever the test wants, followed by dataBytes real bytes.
    juce::File writeRawWav (const juce::String& name, int channels, int rate, uint32_t claimedDataBytes, int dataBytes)
    {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // The 36 is 4 bytes of "WAVE", 24 of format chunk and 8 of data chunk header. This size
        // follows the real bytes, even when the data chunk claims another.
        out.writeInt (36 + dataBytes);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (rate);
        // Multiplied in 64 bits so that absurd rates wrap instead of overflowing a signed int;
        // 48000 Hz stereo gives 192000.
        out.writeInt ((int) (uint32_t) ((int64_t) rate * channels * 2));
        out.writeShort ((short) (channels * 2));
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);
        // The fixed seed gives the same bytes on every run.
        juce::Random random (7);
        for (int i = 0; i < dataBytes; ++i)
            out.writeByte ((char) random.nextInt (256));
        const auto file = folder.getChildFile (name);
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    }
};
} // namespace testing_support
