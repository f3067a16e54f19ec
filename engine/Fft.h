// A radix-2 complex transform whose tables are built once, so transforming never allocates.
#pragma once

#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

class Fft
{
public:
    // size is rounded up to a power of two (at least 2). Allocates the tables.
    void prepare (int size);

    int getSize() const noexcept { return n; }

    // In place, unscaled: e^(-2πi·jk/N).
    void forward (std::complex<float>* data) const noexcept;
    // In place, unscaled (conjugate, forward, conjugate): divide by N to undo forward.
    void inverse (std::complex<float>* data) const noexcept;

private:
    void conjugate (std::complex<float>* data) const noexcept;

    int n = 0;
    std::vector<std::pair<int32_t, int32_t>> bitReversalSwaps;
    // Each stage of length L = 2, 4, … N contributes its L/2 twiddles w, stages back to back, laid out for
    // the butterflies: twiddleReal holds (re w, re w) and twiddleImaginary (-im w, im w) per twiddle.
    std::vector<float> twiddleReal, twiddleImaginary;
};
