// Shared helpers for engine tests: a prepared engine and block-wise rendering of signals.
#pragma once

#include "SignalMath.h"
#include "VaelEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace testing_support
{
struct StereoSignal
{
    std::vector<float> left, right;

    explicit StereoSignal (size_t n = 0) : left (n, 0.0f), right (n, 0.0f) {}
    size_t size() const { return left.size(); }
};

// The engine is large: keep it on the heap.
inline std::unique_ptr<VaelEngine> makePreparedEngine (float sampleRate = 48000.0f)
{
    auto engine = std::make_unique<VaelEngine>();
    engine->prepare (sampleRate);
    return engine;
}

// Runs samples [begin, end) of the signal through the engine in place, in blocks of blockSize.
inline void renderRangeInBlocks (VaelEngine& engine, StereoSignal& signal, size_t begin, size_t end,
                                 const BlockParameters& parameters, int blockSize = 512)
{
    for (size_t start = begin; start < end; start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, end - start);
        engine.process (signal.left.data() + start, signal.right.data() + start, n, &parameters);
    }
}

// Runs the whole signal through the engine in place, in blocks of blockSize.
inline void renderInBlocks (VaelEngine& engine, StereoSignal& signal, const BlockParameters& parameters, int blockSize = 512)
{
    renderRangeInBlocks (engine, signal, 0, signal.size(), parameters, blockSize);
}

inline StereoSignal sine (float frequencyHz, float seconds, float sampleRate = 48000.0f, float amplitude = 0.5f)
{
    StereoSignal s ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < s.size(); ++i)
        s.left[i] = s.right[i] = amplitude * std::sin (6.283185307f * frequencyHz * (float) i / sampleRate);
    return s;
}

// Independent white noise on each channel, uniform in ±amplitude.
inline StereoSignal noise (size_t n, float amplitude, uint32_t seed = 0x9e3779b9u)
{
    StereoSignal s (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = amplitude * (2.0f * vael::nextRandom (seed) - 1.0f);
        s.right[i] = amplitude * (2.0f * vael::nextRandom (seed) - 1.0f);
    }
    return s;
}

// The largest magnitude on either channel in [begin, end).
inline float peak (const StereoSignal& s, size_t begin = 0, size_t end = SIZE_MAX)
{
    float p = 0.0f;
    for (size_t i = begin; i < std::min (end, s.size()); ++i)
        p = std::max ({ p, std::abs (s.left[i]), std::abs (s.right[i]) });
    return p;
}

inline float rms (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return end > begin ? (float) std::sqrt (sum / (double) (end - begin)) : 0.0f;
}

// Power of one frequency over x[begin, end) (Goertzel), normalised so a full-scale sine gives 0.25.
inline double goertzelPower (const std::vector<float>& x, size_t begin, size_t end, double frequencyHz, double sampleRate = 48000.0)
{
    const double w = 6.283185307179586 * frequencyHz / sampleRate;
    const double c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = begin; i < end; ++i)
    {
        const double s0 = (double) x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double n = (double) (end - begin);
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

// The power-weighted mean frequency between lowHz and highHz of a Hann-windowed stretch: the pitch of a
// tone whose partial grains have smeared into a band, and to a fraction of a cent that of a steady tone.
inline float meanFrequencyHz (const std::vector<float>& x, size_t begin, size_t end, float sampleRate, float lowHz, float highHz)
{
    const size_t n = end - begin;
    std::vector<float> windowed (n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = x[begin + i] * (float) (0.5 - 0.5 * std::cos (6.283185307179586 * (double) i / (double) (n - 1)));

    const double step = sampleRate / (double) n; // one bin
    double sum = 0.0, weighted = 0.0;
    for (double hz = lowHz; hz <= highHz; hz += step)
    {
        const double p = goertzelPower (windowed, 0, n, hz, sampleRate);
        sum += p;
        weighted += p * hz;
    }
    return sum > 0.0 ? (float) (weighted / sum) : 0.0f;
}

inline float centsBetween (float hz, float referenceHz) { return 1200.0f * std::log2 (hz / referenceHz); }

inline bool allFinite (const StereoSignal& s)
{
    for (size_t i = 0; i < s.size(); ++i)
        if (! std::isfinite (s.left[i]) || ! std::isfinite (s.right[i]))
            return false;
    return true;
}
} // namespace testing_support

namespace testing_support
{
// The largest second difference |x[n] - 2x[n-1] + x[n-2]| on either channel for n in [begin, end): a click
// or a step shows here far above what the steady sound gives.
inline float largestSecondDifference (const StereoSignal& s, size_t begin, size_t end)
{
    float largest = 0.0f;
    for (size_t n = std::max (begin, (size_t) 2); n < std::min (end, s.size()); ++n)
        for (const auto* x : { &s.left, &s.right })
            largest = std::max (largest, std::abs ((*x)[n] - 2.0f * (*x)[n - 1] + (*x)[n - 2]));
    return largest;
}

// n samples of equal-level sines on the twelve notes from middle C, each at amplitude.
inline StereoSignal chromaticCluster (size_t n, float amplitude, float sampleRate = 48000.0f)
{
    StereoSignal s (n);
    for (size_t i = 0; i < n; ++i)
    {
        float x = 0.0f;
        for (int k = 0; k < 12; ++k)
            x += amplitude * (float) std::sin (6.283185307179586 * 261.6255653 * std::exp2 (k / 12.0) * (double) i / sampleRate);
        s.left[i] = s.right[i] = x;
    }
    return s;
}
} // namespace testing_support
