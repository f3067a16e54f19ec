/*
 * Checks that the filter keeps steady tones, suppresses clicks and returns to exact silence, and
 * that it agrees with a slow reference written out here. The reference cuts the input into
 * overlapping windowed frames, weighs each frequency bin by its median over time against the
 * median of its neighbours, and adds the frames back together. Input goes through the filter one
 * sample at a time and its state carries on between calls, so each test prepares its own instance
 * before feeding it. Output lags input by one frame, which the comparisons with the input allow
 * for.
 */
#include "SignalMath.h"
#include "TonalFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace
{
// Neither prepares nor resets the filter, so a second call would continue from where the first
// ended.
std::vector<float> runFilter (TonalFilter& filter, const std::vector<float>& input)
{
    std::vector<float> output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = filter.process (input[i]);
    return output;
}

// The filter written plainly: each median from a sorted copy, the neighbours clamped at the edges.
std::vector<float> plainTonalFilter (const std::vector<float>& input, int n)
{
    const int hop = n / 4, bins = n / 2 + 1, historyLength = TonalFilter::kHistoryLength;
    const int reach = TonalFilter::kNeighbourhood / 2;
    Fft fft;
    fft.prepare (n);
    std::vector<float> window ((size_t) n), ring ((size_t) n, 0.0f), overlap (2 * (size_t) n, 0.0f), output;
    // The root of a Hann window, applied once before the transform and once after, so that
    // together they make a full Hann window.
    for (int i = 0; i < n; ++i)
        window[(size_t) i] = (float) std::sqrt (0.5 - 0.5 * std::cos (2.0 * 3.14159265358979323846 * i / n));
    std::vector<std::vector<float>> history ((size_t) bins, std::vector<float> ((size_t) historyLength, 0.0f));
    std::vector<std::complex<float>> spectrum ((size_t) n);
    int write = 0, read = 0, frames = 0;
    // Takes its values by copy because nth_element reorders them, and the history must keep its
    // order in time.
    auto medianOf = [] (std::vector<float> v) {
        std::nth_element (v.begin(), v.begin() + (std::ptrdiff_t) (v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    for (size_t t = 0; t < input.size(); ++t)
    {
        ring[(size_t) write] = input[t];
        write = (write + 1) % n;
        // Output is taken before this step's frame is added. A frame ending at sample t starts at
        // t - n + 1 and is first heard at t + 1, which makes the delay exactly n.
        output.push_back (overlap[(size_t) read]);
        // Emptied after reading, since later frames add into this slot when the ring comes round
        // again.
        overlap[(size_t) read] = 0.0f;
        read = (read + 1) % (2 * n);
        if ((t + 1) % (size_t) hop != 0)
            continue;
        // After the increment, write points at the oldest sample, so the frame runs from oldest to
        // newest.
        for (int i = 0; i < n; ++i)
            spectrum[(size_t) i] = { ring[(size_t) ((write + i) % n)] * window[(size_t) i], 0.0f };
        fft.forward (spectrum.data());
        std::vector<float> magnitudes ((size_t) bins);
        // Stores magnitudes before masking, so earlier masks never affect later medians. The rows
        // start at zero, which holds the output down until enough frames have arrived.
        for (int k = 0; k < bins; ++k)
            history[(size_t) k][(size_t) (frames % historyLength)] = magnitudes[(size_t) k] = std::abs (spectrum[(size_t) k]);
        frames += 1;
        for (int k = 0; k < bins; ++k)
        {
            std::vector<float> near;
            // At the edges the clamp repeats the outermost bin, so the median always has the same
            // odd number of values.
            for (int d = -reach; d <= reach; ++d)
                near.push_back (magnitudes[(size_t) std::clamp (k + d, 0, bins - 1)]);
            const float h = medianOf (history[(size_t) k]);
            const float p = 1.5f * medianOf (near);
            const float denominator = h * h + p * p;
            // When both medians are equal the mask is 1 / (1 + 2.25), about 0.31; a steady tone
            // with quiet neighbours gets nearly 1. The threshold avoids dividing zero by zero in
            // silence.
            const float mask = denominator > 1e-20f ? h * h / denominator : 0.0f;
            spectrum[(size_t) k] *= mask;
            // The mirrored bin needs the same mask for the inverse to stay real. Bin 0 would index
            // past the end, and bin n/2 is its own mirror and would be masked twice.
            if (k > 0 && k < n / 2)
                spectrum[(size_t) (n - k)] *= mask;
        }
        fft.inverse (spectrum.data());
        // Four Hann windows a quarter frame apart add up to 2, which the 0.5 undoes; dividing by n
        // undoes the gain of the transform pair.
        for (int i = 0; i < n; ++i)
            overlap[(size_t) ((read + i) % (2 * n))] += spectrum[(size_t) i].real() * window[(size_t) i] * (0.5f / (float) n);
    }
    return output;
}

// Mean square over begin up to but not including end; end must be the larger.
double power (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return sum / (double) (end - begin);
}
} // namespace

// 1024 samples at 48000 Hz and 2048 at 96000 Hz both last about 21 ms. The size doubles only once,
// so 192000 Hz keeps 2048.
TEST (TonalFilter, FrameSizeDoublesAboveSeventyKilohertz)
{
    struct Case { float rate; int frame; int hop; };
    for (const auto& c : { Case { 44100.0f, 1024, 256 }, Case { 48000.0f, 1024, 256 }, Case { 96000.0f, 2048, 512 }, Case { 192000.0f, 2048, 512 } })
    {
        auto filter = std::make_unique<TonalFilter>();
        filter->prepare (c.rate);
        EXPECT_EQ (filter->getFrameSize(), c.frame) << c.rate;
        EXPECT_EQ (filter->getHop(), c.hop) << c.rate;
    }
}

TEST (TonalFilter, ASteadyToneComesThroughWholeOneFrameLate)
{
    for (float rate : { 48000.0f, 96000.0f })
    {
        auto filter = std::make_unique<TonalFilter>();
        filter->prepare (rate);
        const size_t n = (size_t) filter->getFrameSize();
        std::vector<float> input ((size_t) rate);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = 0.5f * std::sin (6.2831853f * 1000.0f * (float) i / rate);
        const auto output = runFilter (*filter, input);

        // After the history has filled with the tone: output(t) = input(t - N).
        double error = 0.0;
        // Starting halfway also keeps i - n from going below zero, which would wrap in size_t.
        const size_t begin = input.size() / 2;
        for (size_t i = begin; i < input.size(); ++i)
            error += (double) (output[i] - input[i - n]) * (output[i] - input[i - n]);
        error /= (double) (input.size() - begin);
        EXPECT_LT (error, 0.01 * power (input, begin, input.size())) << rate;
    }
}

TEST (TonalFilter, MatchesTheMediansOfPlainSortedRuns)
{
    for (float rate : { 48000.0f, 96000.0f })
    {
        auto filter = std::make_unique<TonalFilter>();
        filter->prepare (rate);
        // Tones, noise bursts and clicks, so both medians keep changing, also at the edge bins.
        std::vector<float> input (40000);
        uint32_t state = 12345u;
        for (size_t i = 0; i < input.size(); ++i)
        {
            const float burst = (i / 3000) % 3 == 1 ? 0.4f : 0.02f;
            // The offset that switches every 5000 samples stirs the lowest bins, where the
            // neighbourhood is clamped.
            input[i] = 0.3f * std::sin (0.031f * (float) i) + burst * (vael::nextRandom (state) - 0.5f)
                       + (i % 7000 == 0 ? 0.9f : 0.0f) + ((i / 5000) % 2 ? 0.2f : 0.0f);
        }
        const auto expected = plainTonalFilter (input, filter->getFrameSize());
        const auto output = runFilter (*filter, input);
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (output[i], expected[i], 1e-6f) << rate << " " << i;
    }
}

// Months of running put the history on every slot in turn; wherever it stands, the wrap back to the first
// row must leave the output exactly as a filter that just started.
TEST (TonalFilter, TheHistoryWrapsWithoutChangingTheOutput)
{
    std::vector<float> input (40000);
    uint32_t state = 777u;
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = 0.3f * std::sin (0.027f * (float) i) + ((i / 4000) % 2 ? 0.3f : 0.01f) * (vael::nextRandom (state) - 0.5f)
                   + (i % 6000 == 0 ? 0.8f : 0.0f);

    auto fresh = std::make_unique<TonalFilter>();
    fresh->prepare (48000.0f);
    const auto expected = runFilter (*fresh, input);
    // Starts on the last row, the one before it and row 7, so the wrap comes at different points
    // in the signal.
    for (int slot : { TonalFilter::kHistoryLength - 1, TonalFilter::kHistoryLength - 2, 7 })
    {
        auto filter = std::make_unique<TonalFilter>();
        filter->prepare (48000.0f);
        filter->setHistorySlot (slot);
        // 156 frames: the history wraps ten times, the first time within its first eight frames.
        const auto output = runFilter (*filter, input);
        // Exact equality, since the slot may change only where rows are stored, not the arithmetic
        // on them.
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (output[i], expected[i]) << "slot " << slot << ", sample " << i;
    }
}

// Clicks 5000 samples apart touch about four of every twenty frames, so each bin's median over
// time stays at zero and so does its mask. The input is measured 1024 samples earlier to match the
// delay.
TEST (TonalFilter, ClicksAreHeldBack)
{
    auto filter = std::make_unique<TonalFilter>();
    filter->prepare (48000.0f);
    std::vector<float> input (96000, 0.0f);
    for (size_t i = 0; i < input.size(); i += 5000)
        input[i] = 1.0f;
    const auto output = runFilter (*filter, input);
    EXPECT_LT (power (output, 24000, 96000), 0.01 * power (input, 24000 - 1024, 96000 - 1024));
}

// The sine first fills the history and the pending output, so anything reset left behind would
// show. A NaN from an empty frame would also fail the comparison.
TEST (TonalFilter, SilenceStaysExactlyZeroAndResetClears)
{
    auto filter = std::make_unique<TonalFilter>();
    filter->prepare (48000.0f);
    for (int i = 0; i < 24000; ++i)
        filter->process (0.3f * std::sin (0.05f * (float) i));
    filter->reset();
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (filter->process (0.0f), 0.0f) << i;
}
