// Shared helpers for engine tests: a prepared engine and block-wise rendering of signals.
#pragma once

#include "VaelEngine.h"

#include <cmath>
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

// Runs the signal through the engine in place, in blocks of blockSize.
inline void renderInBlocks (VaelEngine& engine, StereoSignal& signal, const BlockParameters& parameters, int blockSize = 512)
{
    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min ((size_t) blockSize, signal.size() - start);
        engine.process (signal.left.data() + start, signal.right.data() + start, n, &parameters);
    }
}

inline StereoSignal sine (float frequencyHz, float seconds, float sampleRate = 48000.0f, float amplitude = 0.5f)
{
    StereoSignal s ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < s.size(); ++i)
        s.left[i] = s.right[i] = amplitude * std::sin (6.283185307f * frequencyHz * (float) i / sampleRate);
    return s;
}

inline float rms (const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i)
        sum += (double) x[i] * x[i];
    return end > begin ? (float) std::sqrt (sum / (double) (end - begin)) : 0.0f;
}

// The power-weighted mean frequency between lowHz and highHz of a Hann-windowed stretch: the pitch of a
// tone whose partial grains have smeared into a band, and to a fraction of a cent that of a steady tone.
inline float meanFrequencyHz (const std::vector<float>& x, size_t begin, size_t end, float sampleRate, float lowHz, float highHz)
{
    const size_t n = end - begin;
    std::vector<double> windowed (n);
    for (size_t i = 0; i < n; ++i)
        windowed[i] = x[begin + i] * (0.5 - 0.5 * std::cos (6.283185307179586 * (double) i / (double) (n - 1)));

    const auto power = [&] (double hz) {
        const double w = 6.283185307179586 * hz / sampleRate;
        const double c = std::cos (w), s = std::sin (w);
        double re = 0.0, im = 0.0, pr = 1.0, pi = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            re += windowed[i] * pr;
            im += windowed[i] * pi;
            const double r = pr * c - pi * s;
            pi = pr * s + pi * c;
            pr = r;
        }
        return re * re + im * im;
    };

    const double step = sampleRate / (double) n; // one bin
    double sum = 0.0, weighted = 0.0;
    for (double hz = lowHz; hz <= highHz; hz += step)
    {
        const double p = power (hz);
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
