// The tonal filter's transform, its running medians and the overlap-add resynthesis.
#include "TonalFilter.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far the frequency median may rise above the time median before a bin counts as a hit.
constexpr float kPercussiveWeight = 1.5f;
constexpr float kMinDenominator = 1e-20f;
// Four frames overlap per window and the squared square-root Hann windows sum to 2.
constexpr float kOverlapGain = 0.5f;

// Replaces one value of an ascending run with another, shifting the values between the two places.
void replaceSorted (float* run, int32_t length, float oldValue, float newValue) noexcept
{
    int32_t j = 0;
    while (j < length - 1 && run[j] != oldValue)
        ++j;
    if (newValue > run[j])
    {
        for (; j < length - 1 && run[j + 1] < newValue; ++j)
            run[j] = run[j + 1];
    }
    else
    {
        for (; j > 0 && run[j - 1] > newValue; --j)
            run[j] = run[j - 1];
    }
    run[j] = newValue;
}
} // namespace

void TonalFilter::prepare (float sampleRate)
{
    const bool highRate = sampleRate > kHighRateAbove;
    frameSize = highRate ? 2048 : 1024;
    hop = frameSize / 4;
    bins = frameSize / 2 + 1;
    const auto n = (size_t) frameSize;

    inputRing.assign (n, 0.0f);
    output.assign (2 * n, 0.0f);
    window.resize (n);
    for (size_t i = 0; i < n; ++i)
        window[i] = (float) std::sqrt (0.5 - 0.5 * std::cos (2.0 * vael::kPiDouble * (double) i / (double) n));
    spectrum.assign (n, {});
    history.assign ((size_t) (kHistoryLength * bins), 0.0f);
    sorted.assign ((size_t) (kHistoryLength * bins), 0.0f);
    magnitudes.assign ((size_t) bins, 0.0f);

    transform.prepare (frameSize);

    reset();
}

void TonalFilter::reset() noexcept
{
    std::fill (inputRing.begin(), inputRing.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    std::fill (history.begin(), history.end(), 0.0f);
    std::fill (sorted.begin(), sorted.end(), 0.0f);
    inputWrite = hopCounter = outputRead = frameCount = 0;
}

void TonalFilter::fft (bool inverse) noexcept
{
    if (inverse)
        transform.inverse (spectrum.data());
    else
        transform.forward (spectrum.data());
}

void TonalFilter::updateTimeMedians() noexcept
{
    const int32_t slot = frameCount % kHistoryLength;
    for (int32_t k = 0; k < bins; ++k)
    {
        const float m = std::abs (spectrum[(size_t) k]);
        float& stored = history[(size_t) (slot * bins + k)];
        replaceSorted (&sorted[(size_t) (k * kHistoryLength)], kHistoryLength, stored, m);
        stored = m;
        magnitudes[(size_t) k] = m;
    }
    frameCount += 1;
}

void TonalFilter::applyMask() noexcept
{
    constexpr int32_t reach = kNeighbourhood / 2;
    auto magnitudeAt = [this] (int32_t k) { return magnitudes[(size_t) std::clamp (k, 0, bins - 1)]; };

    // A sliding sorted window over the neighbouring bins: one removal and one insertion per bin.
    float neighbours[kNeighbourhood];
    for (int32_t d = -reach; d <= reach; ++d)
        neighbours[d + reach] = magnitudeAt (d);
    std::sort (neighbours, neighbours + kNeighbourhood);

    const int32_t n = frameSize;
    for (int32_t k = 0; k < bins; ++k)
    {
        if (k > 0)
            replaceSorted (neighbours, kNeighbourhood, magnitudeAt (k - 1 - reach), magnitudeAt (k + reach));
        const float h = sorted[(size_t) (k * kHistoryLength + kHistoryLength / 2)];
        const float p = kPercussiveWeight * neighbours[reach];
        const float denominator = h * h + p * p;
        const float mask = denominator > kMinDenominator ? h * h / denominator : 0.0f;
        spectrum[(size_t) k] *= mask;
        if (k > 0 && k < n / 2)
            spectrum[(size_t) (n - k)] *= mask;
    }
}

void TonalFilter::processFrame() noexcept
{
    const int32_t n = frameSize;
    for (int32_t i = 0; i < n; ++i)
        spectrum[(size_t) i] = { inputRing[(size_t) ((inputWrite + i) % n)] * window[(size_t) i], 0.0f };
    fft (false);
    updateTimeMedians();
    applyMask();
    fft (true);

    const float scale = kOverlapGain / (float) n;
    for (int32_t i = 0; i < n; ++i)
        output[(size_t) ((outputRead + i) % (2 * n))] += spectrum[(size_t) i].real() * window[(size_t) i] * scale;
}
