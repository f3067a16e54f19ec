// Building and publishing the sample strip's overview.
#include "WaveformOverview.h"

#include <cmath>

// Reduces a sound of any length to a fixed row of normalised peaks and hands it to readers as a
// versioned record. A publish scans the samples before it takes the lock, then swaps in all fields
// under it, so a reader gets name, peaks and version from the same sound. Readers get copies, not
// references into the guarded record.
std::vector<float> WaveformOverview::makePeaks (const float* samples, size_t count)
{
    std::vector<float> peaks;
    if (samples == nullptr || count == 0)
        return peaks;

    peaks.assign ((size_t) kNumPeaks, 0.0f);
    const auto n = (int64_t) count;
    float largest = 0.0f;
    for (int64_t i = 0; i < kNumPeaks; ++i)
    {
        const int64_t begin = i * n / kNumPeaks;
        // With fewer samples than bins, neighbours share one: for 300 samples, bins 0 and 1 both
        // read sample 0.
        const int64_t end = std::min (std::max (begin + 1, (i + 1) * n / kNumPeaks), n);
        float peak = 0.0f;
        for (int64_t k = begin; k < end; ++k)
            peak = std::max (peak, std::abs (samples[k]));
        peaks[(size_t) i] = peak;
        largest = std::max (largest, peak);
    }
    // The floor keeps silence at zero instead of dividing by it.
    const float scale = 1.0f / std::max (largest, 1.0e-6f);
    for (auto& peak : peaks)
        peak *= scale;
    return peaks;
}

void WaveformOverview::publish (const float* samples, size_t count, float rate, float rootNote, const juce::String& name)
{
    auto peaks = makePeaks (samples, count);
    const float duration = rate > 0.0f ? (float) ((double) count / (double) rate) : 0.0f;

    const juce::ScopedLock scope (lock);
    ++contents.version;
    contents.name = name;
    contents.peaks = std::move (peaks);
    contents.durationSeconds = duration;
    contents.rootNote = rootNote;
}

WaveformOverview::Contents WaveformOverview::copy() const
{
    const juce::ScopedLock scope (lock);
    return contents;
}

bool WaveformOverview::copyIfNewer (Contents& into) const
{
    const juce::ScopedLock scope (lock);
    // Tests for inequality, not order, so any differing version triggers the copy.
    if (into.version == contents.version)
        return false;
    into = contents;
    return true;
}

juce::String WaveformOverview::getName() const
{
    const juce::ScopedLock scope (lock);
    return contents.name;
}
