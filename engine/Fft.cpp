// Iterative decimation-in-time transform over precomputed bit-reversal swaps and twiddles.
#include "Fft.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>

void Fft::prepare (int size)
{
    n = vael::nextPowerOfTwo (std::max (size, 2));

    int bits = 0;
    while ((1 << bits) < n)
        ++bits;

    bitReversalSwaps.clear();
    for (int i = 0; i < n; ++i)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1) << (bits - 1 - b);
        if (reversed > i)
            bitReversalSwaps.emplace_back (i, reversed);
    }

    // Computed directly in double rather than by recurrence, so the last stage carries no drift.
    twiddles.clear();
    twiddles.reserve ((size_t) n);
    for (int length = 2; length <= n; length <<= 1)
        for (int k = 0; k < length / 2; ++k)
        {
            const double angle = -vael::kTwoPiDouble * (double) k / (double) length;
            twiddles.emplace_back ((float) std::cos (angle), (float) std::sin (angle));
        }
}

void Fft::forward (std::complex<float>* data) const noexcept
{
    for (const auto& swap : bitReversalSwaps)
        std::swap (data[swap.first], data[swap.second]);

    // Plain real arithmetic: std::complex's operator* checks for infinities on every product.
    const std::complex<float>* stageTwiddles = twiddles.data();
    for (int length = 2; length <= n; length <<= 1)
    {
        const int half = length / 2;
        for (int start = 0; start < n; start += length)
        {
            for (int k = 0; k < half; ++k)
            {
                auto& a = data[start + k];
                auto& b = data[start + k + half];
                const float wr = stageTwiddles[k].real(), wi = stageTwiddles[k].imag();
                const float br = b.real(), bi = b.imag();
                const float tr = wr * br - wi * bi;
                const float ti = wr * bi + wi * br;
                const float ar = a.real(), ai = a.imag();
                b = { ar - tr, ai - ti };
                a = { ar + tr, ai + ti };
            }
        }
        stageTwiddles += half;
    }
}

void Fft::inverse (std::complex<float>* data) const noexcept
{
    for (int i = 0; i < n; ++i)
        data[i] = std::conj (data[i]);
    forward (data);
    for (int i = 0; i < n; ++i)
        data[i] = std::conj (data[i]);
}
