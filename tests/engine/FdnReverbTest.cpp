/*
 * Measures a stereo feedback delay reverb through its impulse responses and through the line
 * lengths, loop gains and damping it derives from its settings. A reverb is prepared for a sample
 * rate first and given settings afterwards, since the lengths and gains depend on both. Samples
 * then go through process one at a time. Reset clears the sound but not the settings, whereas a
 * new prepare needs the settings to be given again.
 */
#include "AllocationCounter.h"
#include "FdnReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// The settings are, in order, the decay in seconds, the brightness and a 0..1 control of the line
// lengths.
std::unique_ptr<FdnReverb> makeReverb (float sampleRate, FdnReverb::Settings settings)
{
    auto reverb = std::make_unique<FdnReverb>();
    reverb->prepare (sampleRate);
    reverb->setParameters (settings);
    return reverb;
}

// Mono power of the response to a left impulse, in windows of windowSamples.
std::vector<double> impulseEnergy (FdnReverb& reverb, int totalSamples, int windowSamples)
{
    std::vector<double> energy ((size_t) (totalSamples / windowSamples), 0.0);
    for (int n = 0; n < totalSamples; ++n)
    {
        float l = 0.0f, r = 0.0f;
        reverb.process (n == 0 ? 1.0f : 0.0f, 0.0f, l, r);
        // The division above drops an incomplete last window, so samples beyond the last full one
        // are processed but not counted.
        if ((size_t) (n / windowSamples) < energy.size())
            energy[(size_t) (n / windowSamples)] += (double) l * l + (double) r * r;
    }
    return energy;
}

double decibels (double energyRatio) { return 10.0 * std::log10 (energyRatio); }
} // namespace

TEST (FdnReverb, SilenceInGivesExactlyZeroOut)
{
    auto reverb = makeReverb (48000.0f, {});
    for (int n = 0; n < 48000; ++n)
    {
        // Non-zero start values show that process overwrites its outputs even when silent.
        float l = 1.0f, r = 1.0f;
        reverb->process (0.0f, 0.0f, l, r);
        ASSERT_TRUE (l == 0.0f && r == 0.0f) << n;
    }
}

TEST (FdnReverb, ImpulseFallsSixtyDecibelsInTheDecayTime)
{
    // Bright, so the damping adds little loss to the loop gain; the early windows skip the build-up.
    for (float fs : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
    {
        auto reverb = makeReverb (fs, { 2.0f, 1.0f, 0.8f });
        const int window = (int) (0.1f * fs);
        const auto energy = impulseEnergy (*reverb, 26 * window, window);
        // Windows 5 and 25 start at 0.5 s and 2.5 s, exactly one decay time of 2 s apart, so the
        // ideal fall is 60 dB. The limits leave more room on the steep side for the loss in the
        // damping.
        const double fall = decibels (energy[25] / energy[5]);
        EXPECT_LT (fall, -55.0) << fs;
        EXPECT_GT (fall, -70.0) << fs;
    }
}

TEST (FdnReverb, DarkerSettingsLoseTheHighsFaster)
{
    // Compare the sample-to-sample difference energy (a high-pass) relative to the total.
    auto highShare = [] (float brightness) {
        auto reverb = makeReverb (48000.0f, { 3.0f, brightness, 0.8f });
        double total = 0.0, high = 0.0;
        float previous = 0.0f;
        for (int n = 0; n < 48000; ++n)
        {
            float l = 0.0f, r = 0.0f;
            reverb->process (n == 0 ? 1.0f : 0.0f, n == 0 ? 1.0f : 0.0f, l, r);
            // Only the second half second counts, when the sound has been through the damping many
            // times.
            if (n > 24000)
            {
                total += (double) l * l;
                high += (double) (l - previous) * (l - previous);
            }
            // Updated on every sample, including the skipped ones, so the first difference
            // measured has a true predecessor.
            previous = l;
        }
        return high / total;
    };
    EXPECT_LT (highShare (0.0f), 0.5 * highShare (1.0f));
}

TEST (FdnReverb, LineLengthsGainsAndRingSizesFollowTheSettings)
{
    auto reverb = makeReverb (48000.0f, { 2.0f, 0.0f, 0.0f });
    EXPECT_NEAR (reverb->getLineLength (0), 795.85f, 1e-3f);
    // The loop gain loses 60 dB over the decay time whatever the line length: 795.85 samples are
    // 0.00829 of 2 s, so the gain is 10^(-0.0249), about 0.944.
    EXPECT_NEAR (reverb->getFeedbackGain (0), std::pow (10.0f, -3.0f * 795.85f / (2.0f * 48000.0f)), 1e-6f);
    // A one-pole coefficient for a 2500 Hz cutoff at brightness 0, about 0.279; brightness 1 moves
    // the cutoff to 14000 Hz.
    EXPECT_NEAR (reverb->getDampingCoefficient(), 1.0f - std::exp (-6.2831853f * 2500.0f / 48000.0f), 1e-6f);

    reverb->setParameters ({ 0.0f, 1.0f, 1.0f }); // decay below 0.1 s counts as 0.1 s
    EXPECT_FLOAT_EQ (reverb->getLineLength (7), 4523.0f);
    EXPECT_NEAR (reverb->getFeedbackGain (7), std::pow (10.0f, -3.0f * 4523.0f / (0.1f * 48000.0f)), 1e-6f);
    EXPECT_NEAR (reverb->getDampingCoefficient(), 1.0f - std::exp (-6.2831853f * 14000.0f / 48000.0f), 1e-6f);

    reverb->setParameters ({ 5.0f, -3.0f, 7.0f }); // clamped to 0..1
    EXPECT_FLOAT_EQ (reverb->getLineLength (7), 4523.0f);
    EXPECT_NEAR (reverb->getDampingCoefficient(), 1.0f - std::exp (-6.2831853f * 2500.0f / 48000.0f), 1e-6f);

    // The longest line, 4523 samples, needs a ring of 8192. At 96 kHz it doubles to 9046, which no
    // longer fits, so prepare has to size the rings for the rate.
    EXPECT_EQ (reverb->getLine (7).size, 8192);
    reverb->prepare (96000.0f);
    EXPECT_EQ (reverb->getLine (7).size, 16384);
}

TEST (FdnReverb, PrepareMakesTheNextIdenticalSettingsApplyAgain)
{
    const FdnReverb::Settings settings { 4.0f, 0.5f, 1.0f };
    auto reverb = makeReverb (48000.0f, settings);
    EXPECT_FLOAT_EQ (reverb->getLineLength (7), 4523.0f);
    reverb->prepare (96000.0f);
    // If equal settings were skipped as unchanged here, the lengths would stay at their 48 kHz
    // values.
    reverb->setParameters (settings);
    EXPECT_FLOAT_EQ (reverb->getLineLength (7), 9046.0f);
    EXPECT_NEAR (reverb->getFeedbackGain (7), std::pow (10.0f, -3.0f * 9046.0f / (4.0f * 96000.0f)), 1e-6f);
}

TEST (FdnReverb, ResetSilencesTheTailAndKeepsTheSettings)
{
    auto reverb = makeReverb (48000.0f, { 10.0f, 0.7f, 0.9f });
    float l = 0.0f, r = 0.0f;
    // A tenth of a second of input fills the lines, so there is a long tail for reset to remove.
    for (int n = 0; n < 4800; ++n)
        reverb->process (0.3f, -0.2f, l, r);
    reverb->reset();
    EXPECT_FLOAT_EQ (reverb->getSettings().decaySeconds, 10.0f);
    for (int n = 0; n < 48000; ++n)
    {
        reverb->process (0.0f, 0.0f, l, r);
        ASSERT_TRUE (l == 0.0f && r == 0.0f) << n;
    }
}

TEST (FdnReverb, ResetRestartsTheSameResponse)
{
    auto reverb = makeReverb (48000.0f, {});
    const auto first = impulseEnergy (*reverb, 24000, 1000);
    reverb->reset();
    const auto second = impulseEnergy (*reverb, 24000, 1000);
    // Equal windows mean that reset restores everything that shapes the output, not only the
    // contents of the lines.
    for (size_t w = 0; w < first.size(); ++w)
        EXPECT_DOUBLE_EQ (first[w], second[w]) << w;
}

TEST (FdnReverb, OneChannelInReachesBothOut)
{
    auto reverb = makeReverb (48000.0f, {});
    double left = 0.0, right = 0.0;
    for (int n = 0; n < 24000; ++n)
    {
        float l = 0.0f, r = 0.0f;
        reverb->process (n == 0 ? 1.0f : 0.0f, 0.0f, l, r);
        left += (double) l * l;
        right += (double) r * r;
    }
    // Together the two checks keep the channels within a factor of five in energy, although only
    // the left one was fed.
    EXPECT_GT (right, 0.2 * left);
    EXPECT_GT (left, 0.2 * right);
}

TEST (FdnReverb, LongestDecayStaysBoundedAndFinite)
{
    auto reverb = makeReverb (44100.0f, { 60.0f, 1.0f, 1.0f });
    float peak = 0.0f;
    for (int n = 0; n < 10 * 44100; ++n)
    {
        float l = 0.0f, r = 0.0f;
        // A repeatable, noise-like pattern from -0.5 to 0.495 for one second, then nine seconds of
        // tail. The product is computed in int: it stays near 349 million here, but would overflow
        // past 271181 samples.
        const float x = n < 44100 ? ((n * 7919) % 200 - 100) * 0.005f : 0.0f;
        reverb->process (x, -x, l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << n;
        peak = std::max ({ peak, std::abs (l), std::abs (r) });
    }
    EXPECT_LT (peak, 4.0f);
}

TEST (FdnReverb, ProcessAndSettingsAllocateNothing)
{
    auto reverb = makeReverb (48000.0f, {});
    std::size_t allocations = 0;
    {
        testing_support::AllocationScope scope;
        for (int n = 0; n < 4800; ++n)
        {
            // The decay differs on each of these calls, so the settings really are recomputed
            // while allocations are counted.
            if (n % 512 == 0)
                reverb->setParameters ({ 1.0f + 0.001f * (float) n, 0.5f, 0.5f });
            float l = 0.0f, r = 0.0f;
            reverb->process (0.1f, 0.1f, l, r);
        }
        reverb->reset();
        allocations = scope.count();
    }
    EXPECT_EQ (allocations, 0u);
}
