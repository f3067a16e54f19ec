// The engine's signal conventions: coefficients, followers, smoothstep, soft clip and randomness.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vael
{
constexpr float kPi = 3.14159265358979323846f;
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr double kPiDouble = 3.14159265358979323846;
constexpr double kTwoPiDouble = 6.28318530717958647692;

// One-pole coefficient that reaches 63 % of a step in `seconds`.
inline float timeCoefficient (float seconds, float sampleRate) noexcept
{
    return 1.0f - std::exp (-1.0f / (seconds * sampleRate));
}

// The same for a smoother whose time may be shorter than a sample: held to at least one sample.
inline float smootherCoefficient (float seconds, float sampleRate) noexcept
{
    return 1.0f - std::exp (-1.0f / std::max (seconds * sampleRate, 1.0f));
}

// One-pole low-pass coefficient for a cutoff, kept below Nyquist.
inline float cutoffCoefficient (float cutoffHz, float sampleRate) noexcept
{
    return 1.0f - std::exp (-kTwoPi * std::min (0.49f * sampleRate, cutoffHz) / sampleRate);
}

// Level follower: fast up, slow down, with fixed per-sample steps whatever the rate.
inline void followLevel (float& level, float x, float upStep, float downStep) noexcept
{
    const float magnitude = std::abs (x);
    level += (magnitude - level) * (magnitude > level ? upStep : downStep);
}

inline void followLevel (float& level, float x) noexcept { followLevel (level, x, 0.01f, 0.0002f); }

// For x already clamped to 0..1.
inline float smoothstep (float x) noexcept { return x * x * (3.0f - 2.0f * x); }

// The massive shape G: 0 up to massive 0.45, rising smoothly to 1 at massive 1.
inline float massiveShape (float massive) noexcept
{
    return smoothstep (std::clamp ((massive - 0.45f) / 0.55f, 0.0f, 1.0f));
}

// The tail's saturator: transparent near 0, bounded near ±1 for inputs up to ±3.
inline float softClip (float x) noexcept
{
    x = std::clamp (x, -3.0f, 3.0f);
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

// A phase in radians moved by less than a turn, brought back into [0, 2π). Slow rotations are kept in
// double precision: their per-sample steps are far below a float's resolution near 2π.
inline double wrapRadians (double phase) noexcept
{
    if (phase >= kTwoPiDouble)
        return phase - kTwoPiDouble;
    if (phase < 0.0)
        return phase + kTwoPiDouble;
    return phase;
}

// 32-bit xorshift (13, 17, 5); a draw is (x >> 8)·2^-24, in [0, 1).
inline float nextRandom (uint32_t& state) noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (float) (state >> 8) * (1.0f / 16777216.0f);
}

// Whole-number decimation toward a target rate; 1 (none) when that would be below 2.
inline int32_t decimationFactor (float sampleRate, float targetRateHz) noexcept
{
    const auto factor = (int32_t) std::lround (sampleRate / targetRateHz);
    return factor < 2 ? 1 : factor;
}

// Smallest power of two >= n, starting from 1.
inline int nextPowerOfTwo (int n) noexcept
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}
} // namespace vael
