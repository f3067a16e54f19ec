// A power-of-two ring of samples, indexed by mask, with integer and interpolated reads.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

struct DelayLine
{
    std::vector<float> data;
    int32_t size = 1;
    int32_t mask = 0;
    int32_t writeIndex = 0;

    // Sizes the ring to the smallest power of two >= minimumLength and zeroes it; not for the audio thread.
    void prepare (int32_t minimumLength);
    void clear() noexcept;

    void write (float x) noexcept
    {
        data[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    // The sample written `delay` writes ago (delay 1 is the newest).
    float tap (int32_t delay) const noexcept { return data[(size_t) ((writeIndex - delay) & mask)]; }

    // Linear interpolation `delay` writes back (delay >= 1); split into whole samples and a fraction, it
    // keeps the fraction's precision in long rings and needs no floor.
    float readDelayed (float delay) const noexcept
    {
        const auto whole = (int32_t) delay;
        const float fraction = delay - (float) whole;
        const float a = tap (whole);
        return a + (tap (whole + 1) - a) * fraction;
    }

    // Linear interpolation at a position on the write counter's scale, e.g. writeIndex - delay.
    float readAt (float position) const noexcept
    {
        const float k = std::floor (position);
        const auto index = (int32_t) k;
        const float a = data[(size_t) (index & mask)];
        const float b = data[(size_t) ((index + 1) & mask)];
        return a + (b - a) * (position - k);
    }
};
