// Iterative decimation-in-time transform over precomputed bit-reversal swaps and twiddles, two butterflies at a time.
#include "Fft.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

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
    twiddleReal.clear();
    twiddleImaginary.clear();
    twiddleReal.reserve (2 * (size_t) n);
    twiddleImaginary.reserve (2 * (size_t) n);
    for (int length = 2; length <= n; length <<= 1)
        for (int k = 0; k < length / 2; ++k)
        {
            const double angle = -vael::kTwoPiDouble * (double) k / (double) length;
            const auto re = (float) std::cos (angle), im = (float) std::sin (angle);
            twiddleReal.insert (twiddleReal.end(), { re, re });
            twiddleImaginary.insert (twiddleImaginary.end(), { -im, im });
        }
}

namespace
{
// Two radix-2 butterflies in one register: a = (a0, a1), b = (b0, b1) complex, with their twiddles as laid out
// in prepare; (a, b) -> (a + w·b, a - w·b). w·b = (wr·br + (-wi)·bi, wr·bi + wi·br), which rounds exactly as
// wr·br - wi·bi does, so the results are those of the scalar butterfly.
inline void butterflies (__m128& a, __m128& b, __m128 wr, __m128 wi) noexcept
{
    const __m128 swapped = _mm_shuffle_ps (b, b, _MM_SHUFFLE (2, 3, 0, 1));
    const __m128 t = _mm_add_ps (_mm_mul_ps (wr, b), _mm_mul_ps (wi, swapped));
    b = _mm_sub_ps (a, t);
    a = _mm_add_ps (a, t);
}
} // namespace

void Fft::forward (std::complex<float>* data) const noexcept
{
    for (const auto& swap : bitReversalSwaps)
        std::swap (data[swap.first], data[swap.second]);

    auto* z = reinterpret_cast<float*> (data);
    const float* wr = twiddleReal.data();
    const float* wi = twiddleImaginary.data();
    auto pair = [] (const float* p) { return _mm_castpd_ps (_mm_load1_pd (reinterpret_cast<const double*> (p))); };
    if (n < 4)
    {
        // n = 2: one butterfly with the twiddle 1 - 0i.
        __m128 a = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (z)));
        __m128 b = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (z + 2)));
        butterflies (a, b, pair (wr), pair (wi));
        _mm_storel_pi (reinterpret_cast<__m64*> (z), a);
        _mm_storel_pi (reinterpret_cast<__m64*> (z + 2), b);
        return;
    }

    // The first two stages together, on four elements at a time: the first pairs neighbours (its elements
    // regrouped into a and b), the second pairs elements two apart.
    const __m128 firstReal = pair (wr), firstImaginary = pair (wi);
    const __m128 secondReal = _mm_loadu_ps (wr + 2), secondImaginary = _mm_loadu_ps (wi + 2);
    for (int start = 0; start < n; start += 4)
    {
        float* p = z + 2 * start;
        const __m128 x = _mm_loadu_ps (p), y = _mm_loadu_ps (p + 4);
        __m128 a = _mm_movelh_ps (x, y), b = _mm_movehl_ps (y, x);
        butterflies (a, b, firstReal, firstImaginary);
        __m128 c = _mm_movelh_ps (a, b), d = _mm_movehl_ps (b, a);
        butterflies (c, d, secondReal, secondImaginary);
        _mm_storeu_ps (p, c);
        _mm_storeu_ps (p + 4, d);
    }
    wr += 2 + 4;
    wi += 2 + 4;

    for (int length = 8; length <= n; length <<= 1)
    {
        const int half = length / 2;
        for (int start = 0; start < n; start += length)
        {
            float* lower = z + 2 * start;
            float* upper = lower + 2 * half;
            for (int k = 0; k < half; k += 2)
            {
                __m128 a = _mm_loadu_ps (lower + 2 * k), b = _mm_loadu_ps (upper + 2 * k);
                butterflies (a, b, _mm_loadu_ps (wr + 2 * k), _mm_loadu_ps (wi + 2 * k));
                _mm_storeu_ps (lower + 2 * k, a);
                _mm_storeu_ps (upper + 2 * k, b);
            }
        }
        wr += 2 * half;
        wi += 2 * half;
    }
}

void Fft::inverse (std::complex<float>* data) const noexcept
{
    conjugate (data);
    forward (data);
    conjugate (data);
}

void Fft::conjugate (std::complex<float>* data) const noexcept
{
    const __m128 flipImaginary = _mm_castsi128_ps (_mm_setr_epi32 (0, (int32_t) 0x80000000, 0, (int32_t) 0x80000000));
    auto* z = reinterpret_cast<float*> (data);
    int i = 0;
    for (; i + 2 <= n; i += 2)
        _mm_storeu_ps (z + 2 * i, _mm_xor_ps (_mm_loadu_ps (z + 2 * i), flipImaginary));
    for (; i < n; ++i)
        data[i] = std::conj (data[i]);
}
