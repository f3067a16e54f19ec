// Reading sound files and preparing sounds: the checks, the trim, the loudness and hostile headers.
#include "SoundFileFolder.h"
#include "processor/SampleIntake.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace sample_intake;

namespace
{
using SampleIntakeFiles = testing_support::SoundFileFolder;

// Puts the same 220 Hz sine in each channel, so averaging to mono leaves it unchanged. The phase
// is computed in double from the frame index, so long files gather no drift.
juce::AudioBuffer<float> tone (int channels, int frames, double rate, float amplitude)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate));
    return audio;
}
} // namespace

TEST_F (SampleIntakeFiles, ReadsTheFirstTwentySecondsAsMonoNamedAfterTheFile)
{
    // The file holds 25 s, or 200000 frames at 8000 Hz, and reading stops at 20 s, which is
    // 160000. Only the last extension is dropped from the name, so the inner dots stay.
    const auto file = writeWav ("my.long.take.wav", tone (2, 8000 * 25, 8000.0, 0.5f), 8000.0);
    SoundFile sound;
    EXPECT_EQ (readSoundFile (file, sound), "");
    EXPECT_EQ (sound.mono.size(), 160000u);
    EXPECT_EQ (sound.rate, 8000.0f);
    EXPECT_EQ (sound.name, "my.long.take");
}

TEST_F (SampleIntakeFiles, TwelveChannelsAreAveraged)
{
    juce::AudioBuffer<float> audio (12, 4800);
    // Channel c holds the constant 0.05 * c. The mean of 0 to 11 is 5.5, so each mono sample
    // should be close to 0.275; taking just the first two channels would give 0.025.
    for (int c = 0; c < 12; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), 0.05f * (float) c, 4800);
    SoundFile sound;
    EXPECT_EQ (readSoundFile (writeWav ("twelve.wav", audio, 48000.0), sound), "");
    ASSERT_EQ (sound.mono.size(), 4800u);
    EXPECT_NEAR (sound.mono[100], 0.05f * 5.5f, 1.0e-3f);
}

TEST_F (SampleIntakeFiles, UnreadableAndAbsurdFilesSayTheyCannotBeRead)
{
    const auto garbage = folder.getChildFile ("noise.wav");
    garbage.replaceWithText ("this is not a sound at all");
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("hello");
    // The list mixes bytes that are no sound, a file that was never written, rates on both sides
    // of the accepted range and a file without samples. 7999 Hz is one below the 8000 Hz that the
    // first test reads.
    const juce::File files[] = {
        garbage,
        text,
        folder.getChildFile ("missing.wav"),
        writeRawWav ("fast.wav", 1, 1000000, 2000, 2000),   // above 768 kHz
        writeRawWav ("slow.wav", 1, 7999, 2000, 2000),
        writeRawWav ("negative.wav", 1, -48000, 2000, 2000),
        writeRawWav ("wide.wav", 32767, 48000, 0xfffffff0u, 4000), // a channel count no file has
        writeRawWav ("empty.wav", 1, 48000, 0, 0),
    };
    for (const auto& file : files)
    {
        // A new SoundFile for each file, so the empty check is about this read and not about what
        // an earlier one left behind.
        SoundFile sound;
        EXPECT_EQ (readSoundFile (file, sound), cannotReadMessage()) << file.getFileName();
        EXPECT_TRUE (sound.mono.empty()) << file.getFileName();
    }
}

TEST_F (SampleIntakeFiles, AClaimedLengthBeyondTheDataReadsAtMostTwentySeconds)
{
    SoundFile sound;
    EXPECT_EQ (readSoundFile (writeRawWav ("liar.wav", 2, 768000, 0xfffffff0u, 4000), sound), "");
    // 768 kHz is the highest rate taken, so the cap is 15360000 samples. The result has that full
    // length although the file holds very little data, and the claimed size must not decide the
    // allocation.
    EXPECT_EQ (sound.mono.size(), (size_t) (20 * 768000));
}

TEST (SampleIntake, SilenceAndShortSoundsAreRefused)
{
    // The single 1.0 is a marker: a refused sound must leave the output vector as it was, which is
    // checked after the refusals.
    std::vector<float> prepared { 1.0f };
    // A constant 0.00009 counts as silence, while the loudness test below accepts 0.001.
    EXPECT_EQ (prepareSound (std::vector<float> (48000, 0.00009f), 48000.0f, prepared), silentMessage());
    EXPECT_EQ (prepareSound ({}, 48000.0f, prepared), silentMessage());

    // The kept margins count toward the length, so only a sound that is short as a whole is refused.
    const std::vector<float> shortSound (2399, 0.5f);
    // 2399 samples is one short of 50 ms at 48 kHz.
    EXPECT_EQ (prepareSound (shortSound, 48000.0f, prepared), tooShortMessage());
    EXPECT_EQ (prepared, std::vector<float> { 1.0f });
    std::vector<float> burst (48000, 0.0f);
    for (int i = 20000; i < 20000 + 1440; ++i)
        burst[(size_t) i] = 0.5f;
    EXPECT_EQ (prepareSound (burst, 48000.0f, prepared), "");
    // The burst lasts 1440 samples, only 30 ms, but 480 kept before it and 2400 after it bring the
    // whole to 4320, or 90 ms, which is long enough.
    EXPECT_EQ (prepared.size(), (size_t) (480 + 1440 + 2400));
}

TEST (SampleIntake, TrimsSilentEndsKeepingTenAndFiftyMilliseconds)
{
    std::vector<float> x (48000, 0.0f);
    // The sound fills samples 10000 to 19999 and none of them is zero, so its first sample can be
    // told from the silence before it.
    for (int i = 10000; i < 20000; ++i)
        x[(size_t) i] = (i % 2 == 0 ? 0.5f : -0.5f);
    std::vector<float> prepared;
    ASSERT_EQ (prepareSound (x, 48000.0f, prepared), "");
    EXPECT_EQ (prepared.size(), (size_t) (20000 - 10000 + 480 + 2400));
    // At 48 kHz the 10 ms kept in front is 480 samples, so index 479 is the last silent one and
    // index 480 is the old sample 10000.
    EXPECT_EQ (prepared[479], 0.0f);
    EXPECT_NE (prepared[480], 0.0f);
}

TEST (SampleIntake, LoudnessAimsForTheRmsWithinThePeakAndGainLimits)
{
    std::vector<float> prepared;
    std::vector<float> quiet (48000);
    for (size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = (i % 2 == 0 ? 0.001f : -0.001f);
    ASSERT_EQ (prepareSound (quiet, 48000.0f, prepared), "");
    // The input's RMS is 0.001 and the gain stops at 31.6, about 30 dB, so the result stays near
    // 0.0316 however far below the wanted loudness that is.
    EXPECT_NEAR (prepared[100], 0.001f * 31.6f, 1.0e-5f);

    std::vector<float> spiky (48000, 0.01f);
    // One full-scale sample in a quiet sound with an RMS of about 0.011. The RMS aim would raise
    // it, but the peak limit wins and the whole sound is turned down until the spike sits at 0.7.
    spiky[24000] = 1.0f;
    ASSERT_EQ (prepareSound (spiky, 48000.0f, prepared), "");
    float peak = 0.0f;
    for (const float x : prepared)
        peak = std::max (peak, std::abs (x));
    EXPECT_NEAR (peak, 0.7f, 1.0e-6f);

    std::vector<float> damaged (48000, 0.2f);
    // If either damaged value entered the peak or RMS sums, the gain would go bad and spread to
    // the other samples, so the whole result is checked for finite values.
    damaged[5] = std::numeric_limits<float>::quiet_NaN();
    damaged[6] = std::numeric_limits<float>::infinity();
    ASSERT_EQ (prepareSound (damaged, 48000.0f, prepared), "");
    for (const float x : prepared)
        ASSERT_TRUE (std::isfinite (x));
}
