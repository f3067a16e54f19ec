// The sample strip overview: its bins and its publication.
#include "processor/WaveformOverview.h"

#include <gtest/gtest.h>

TEST (WaveformOverview, ShortSoundsLandEachSampleInTwoBins)
{
    std::vector<float> x (300);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) i / 600.0f;
    const auto peaks = WaveformOverview::makePeaks (x.data(), x.size());
    ASSERT_EQ (peaks.size(), 600u);
    // With 600 bins for 300 samples, bins 10 and 11 both show sample 5. Values are divided by the
    // largest, which is the last sample of this ramp.
    for (size_t i = 0; i < 600; ++i)
        EXPECT_FLOAT_EQ (peaks[i], x[i / 2] / x.back()) << i;
}

TEST (WaveformOverview, BinsHoldTheirLargestMagnitudeOverTheLargestBin)
{
    // 6000 samples make ten per bin, so sample 10 opens bin 1. Its magnitude of 0.5 becomes 1.0,
    // and the bins holding 0.1 become 0.1 / 0.5 = 0.2.
    std::vector<float> x (6000, 0.1f);
    x[10] = -0.5f;
    const auto peaks = WaveformOverview::makePeaks (x.data(), x.size());
    EXPECT_FLOAT_EQ (peaks[1], 1.0f);
    EXPECT_FLOAT_EQ (peaks[0], 0.2f);
    EXPECT_FLOAT_EQ (peaks[599], 0.2f);
    EXPECT_TRUE (WaveformOverview::makePeaks (nullptr, 0).empty());

    // The largest bin is zero here, and dividing by it would give NaN; the peaks must stay at
    // zero.
    const std::vector<float> silent (1000, 0.0f);
    for (const float p : WaveformOverview::makePeaks (silent.data(), silent.size()))
        EXPECT_EQ (p, 0.0f);
}

TEST (WaveformOverview, EveryPublicationBumpsTheVersion)
{
    WaveformOverview overview;
    const std::vector<float> x (24000, 0.3f);
    overview.publish (x.data(), x.size(), 48000.0f, 61.5f, "kalimba");
    auto copy = overview.copy();
    EXPECT_EQ (copy.version, 1);
    EXPECT_EQ (copy.name, "kalimba");
    EXPECT_FLOAT_EQ (copy.durationSeconds, 0.5f);
    EXPECT_EQ (copy.rootNote, 61.5f);
    EXPECT_EQ (copy.peaks.size(), 600u);

    // Publishing nothing still counts as a new version and clears the old peaks and name. The
    // duration must be 0, not the NaN of 0 / 0.
    overview.publish (nullptr, 0, 0.0f, -1.0f, {});
    copy = overview.copy();
    EXPECT_EQ (copy.version, 2);
    EXPECT_TRUE (copy.peaks.empty());
    EXPECT_EQ (copy.durationSeconds, 0.0f);
    EXPECT_EQ (copy.name, "");
}
