// The tonal filter's transform, its running medians and the overlap-add resynthesis.
#include "TonalFilter.h"

#include "SignalMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <emmintrin.h>

namespace
{
// How far the frequency median may rise above the time median before a bin counts as a hit.
constexpr float kPercussiveWeight = 1.5f;
constexpr float kMinDenominator = 1e-20f;
// Four frames overlap per window and the squared square-root Hann windows sum to 2.
constexpr float kOverlapGain = 0.5f;
constexpr int32_t kReach = TonalFilter::kNeighbourhood / 2;

// A network of compare-exchanges that leaves the median of n values in place n / 2: Batcher's odd-even
// merge sort on the next power of two (the missing inputs count as +infinity, so their comparators are
// dropped), keeping only the comparators that the median depends on.
struct Comparator
{
    uint8_t low, high;
};

template <int n>
struct MedianNetwork
{
    static constexpr int kMaxComparators = 256;
    std::array<Comparator, kMaxComparators> comparators {};
    int count = 0;

    constexpr MedianNetwork()
    {
        int size = 1;
        while (size < n)
            size *= 2;
        std::array<Comparator, kMaxComparators> sorting {};
        int sortingCount = 0;
        for (int p = 1; p < size; p *= 2)
            for (int k = p; k >= 1; k /= 2)
                for (int j = k % p; j + k < size; j += 2 * k)
                    for (int i = 0; i < k && i + j + k < size; ++i)
                        if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < n)
                            sorting[(size_t) sortingCount++] = { (uint8_t) (i + j), (uint8_t) (i + j + k) };

        // Backwards from the median: a comparator matters when it writes a line that still matters.
        std::array<bool, 64> live {};
        live[(size_t) (n / 2)] = true;
        std::array<bool, kMaxComparators> keep {};
        for (int c = sortingCount - 1; c >= 0; --c)
        {
            const auto& s = sorting[(size_t) c];
            if (live[s.low] || live[s.high])
            {
                keep[(size_t) c] = true;
                live[s.low] = live[s.high] = true;
            }
        }
        for (int c = 0; c < sortingCount; ++c)
            if (keep[(size_t) c])
                comparators[(size_t) count++] = sorting[(size_t) c];
    }
};

// The median of n vectors, lane by lane; v is used as scratch.
template <int n>
__m128 median (__m128 (&v)[n]) noexcept
{
    static constexpr MedianNetwork<n> network;
#pragma GCC unroll 256
    for (int c = 0; c < network.count; ++c)
    {
        const auto& cmp = network.comparators[(size_t) c];
        const __m128 low = _mm_min_ps (v[cmp.low], v[cmp.high]);
        v[cmp.high] = _mm_max_ps (v[cmp.low], v[cmp.high]);
        v[cmp.low] = low;
    }
    return v[n / 2];
}
} // namespace

void TonalFilter::prepare (float sampleRate)
{
    const bool highRate = sampleRate > kHighRateAbove;
    frameSize = highRate ? 2048 : 1024;
    hop = frameSize / 4;
    bins = frameSize / 2 + 1;
    binStride = (bins + kLanes - 1) / kLanes * kLanes;
    const auto n = (size_t) frameSize;

    inputRing.assign (n, 0.0f);
    output.assign (2 * n, 0.0f);
    window.resize (n);
    for (size_t i = 0; i < n; ++i)
        window[i] = (float) std::sqrt (0.5 - 0.5 * std::cos (2.0 * vael::kPiDouble * (double) i / (double) n));
    spectrum.assign (n, {});
    history.assign ((size_t) (kHistoryLength * binStride), 0.0f);
    magnitudes.assign ((size_t) (kReach + binStride + kReach), 0.0f);
    mask.assign ((size_t) binStride, 0.0f);

    transform.prepare (frameSize);

    reset();
}

void TonalFilter::reset() noexcept
{
    std::fill (inputRing.begin(), inputRing.end(), 0.0f);
    std::fill (output.begin(), output.end(), 0.0f);
    std::fill (history.begin(), history.end(), 0.0f);
    inputWrite = hopCounter = outputRead = historySlot = 0;
}

void TonalFilter::fft (bool inverse) noexcept
{
    if (inverse)
        transform.inverse (spectrum.data());
    else
        transform.forward (spectrum.data());
}

void TonalFilter::updateHistory() noexcept
{
    // |z| as the C library's hypotf forms it, in double precision, two bins at a time.
    float* current = magnitudes.data() + kReach;
    const auto* z = reinterpret_cast<const float*> (spectrum.data());
    int32_t k = 0;
    for (; k + 2 <= bins; k += 2)
    {
        const __m128d a = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (z + 2 * k))));
        const __m128d b = _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (z + 2 * k + 2))));
        const __m128d squares = _mm_add_pd (_mm_unpacklo_pd (_mm_mul_pd (a, a), _mm_mul_pd (b, b)),
                                            _mm_unpackhi_pd (_mm_mul_pd (a, a), _mm_mul_pd (b, b)));
        _mm_storel_pi (reinterpret_cast<__m64*> (current + k), _mm_cvtpd_ps (_mm_sqrt_pd (squares)));
    }
    for (; k < bins; ++k)
    {
        const double re = z[2 * k], im = z[2 * k + 1];
        current[k] = (float) std::sqrt (re * re + im * im);
    }
    // Edge values repeat, so every bin sees kNeighbourhood neighbours.
    std::fill (magnitudes.begin(), magnitudes.begin() + kReach, current[0]);
    std::fill (magnitudes.begin() + kReach + bins, magnitudes.end(), current[bins - 1]);

    std::copy (current, current + bins, history.begin() + (std::ptrdiff_t) (historySlot * binStride));
    if (++historySlot == kHistoryLength)
        historySlot = 0;
}

void TonalFilter::applyMask() noexcept
{
    // Per bin: H, the median of its last kHistoryLength magnitudes, and P, the median of the kNeighbourhood
    // magnitudes around it in this frame (edges repeated). A sorting network gives the same medians as
    // sorted runs, without a data-dependent branch.
    const __m128 weight = _mm_set1_ps (kPercussiveWeight);
    const __m128 minDenominator = _mm_set1_ps (kMinDenominator);
    const float* rows = history.data();
    const float* around = magnitudes.data();
    for (int32_t k = 0; k < binStride; k += kLanes)
    {
        __m128 past[kHistoryLength];
        for (int32_t s = 0; s < kHistoryLength; ++s)
            past[s] = _mm_loadu_ps (rows + s * binStride + k);
        __m128 near[kNeighbourhood];
        for (int32_t d = 0; d < kNeighbourhood; ++d)
            near[d] = _mm_loadu_ps (around + k + d);

        const __m128 h = median (past);
        const __m128 p = _mm_mul_ps (weight, median (near));
        const __m128 h2 = _mm_mul_ps (h, h);
        const __m128 denominator = _mm_add_ps (h2, _mm_mul_ps (p, p));
        const __m128 ratio = _mm_div_ps (h2, denominator);
        _mm_storeu_ps (mask.data() + k, _mm_and_ps (ratio, _mm_cmpgt_ps (denominator, minDenominator)));
    }

    const int32_t n = frameSize;
    for (int32_t k = 0; k < bins; ++k)
    {
        spectrum[(size_t) k] *= mask[(size_t) k];
        if (k > 0 && k < n / 2)
            spectrum[(size_t) (n - k)] *= mask[(size_t) k];
    }
}

void TonalFilter::processFrame() noexcept
{
    // The last N samples, oldest first: from the write position to the end of the ring, then from its start.
    const int32_t n = frameSize;
    const int32_t firstPart = n - inputWrite;
    for (int32_t i = 0; i < firstPart; ++i)
        spectrum[(size_t) i] = { inputRing[(size_t) (inputWrite + i)] * window[(size_t) i], 0.0f };
    for (int32_t i = firstPart; i < n; ++i)
        spectrum[(size_t) i] = { inputRing[(size_t) (i - firstPart)] * window[(size_t) i], 0.0f };
    fft (false);
    updateHistory();
    applyMask();
    fft (true);

    const float scale = kOverlapGain / (float) n;
    const int32_t wrapAt = 2 * n - outputRead;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t index = i < wrapAt ? outputRead + i : outputRead + i - 2 * n;
        output[(size_t) index] += spectrum[(size_t) i].real() * window[(size_t) i] * scale;
    }
}
