/*
 * Checks the transform on random complex data, against a direct sum for a few bins and by a round
 * trip, and then which size prepare settles on. The transforms work in place on y, so x is kept as
 * the reference for both comparisons.
 */
#include "AllocationCounter.h"
#include "Fft.h"
#include "SignalMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

TEST (Fft, MatchesADirectTransformAndInvertsBack)
{
    for (int size : { 2, 16, 1024, 4096 })
    {
        Fft fft;
        fft.prepare (size);
        ASSERT_EQ (fft.getSize(), size);

        std::vector<std::complex<float>> x ((size_t) size);
        uint32_t state = 0x9e3779b9u;
        for (auto& v : x)
        {
            const float re = vael::nextRandom (state) - 0.5f;
            v = { re, vael::nextRandom (state) - 0.5f };
        }
        auto y = x;
        {
            testing_support::AllocationScope scope;
            fft.forward (y.data());
            EXPECT_EQ (scope.count(), 0u);
        }

        // A few bins against the direct sum, in double.
        for (int k : { 0, 1, size / 2 - 1, size / 2, size - 1 })
        {
            // Forward is unscaled and uses the negative exponent, as this sum does. The allowed
            // error grows with the square root of the size, up to 1e-3 · 64 = 0.064 at 4096.
            std::complex<double> sum = 0.0;
            for (int j = 0; j < size; ++j)
                sum += std::complex<double> (x[(size_t) j]) * std::polar (1.0, -2.0 * M_PI * (double) j * k / size);
            EXPECT_NEAR (y[(size_t) k].real(), sum.real(), 1e-3 * std::sqrt ((double) size)) << size << " bin " << k;
            EXPECT_NEAR (y[(size_t) k].imag(), sum.imag(), 1e-3 * std::sqrt ((double) size)) << size << " bin " << k;
        }

        fft.inverse (y.data());
        for (size_t j = 0; j < x.size(); ++j)
        {
            // The inverse does not scale either, so a round trip returns each value size times too
            // large.
            ASSERT_NEAR (y[j].real() / (float) size, x[j].real(), 1e-5f) << size << " sample " << j;
            ASSERT_NEAR (y[j].imag() / (float) size, x[j].imag(), 1e-5f) << size << " sample " << j;
        }
    }
}

TEST (Fft, RoundsOddSizesUpToAPowerOfTwo)
{
    Fft fft;
    fft.prepare (1000);
    EXPECT_EQ (fft.getSize(), 1024);
    fft.prepare (0);
    EXPECT_EQ (fft.getSize(), 2);
}
