// The user's sound as the sample strip draws it: name, 600 peaks, duration, root and a version.
#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

class WaveformOverview
{
public:
    static constexpr int kNumPeaks = 600;

    struct Contents
    {
        juce::String name; // empty for none
        std::vector<float> peaks; // kNumPeaks values 0..1, empty when no sound is loaded
        float durationSeconds = 0.0f;
        float rootNote = -1.0f; // fractional MIDI note, -1 unknown or none
        int32_t version = 0; // grows on every publication; readers only compare it
    };

    // Rebuilds the overview from a sound (none when count is 0) and bumps the version.
    void publish (const float* samples, size_t count, float rate, float rootNote, const juce::String& name);
    Contents copy() const;
    // Copies the contents into a reader's copy only when the version differs from the one it holds;
    // returns whether it did. A reader that polls every frame copies nothing while the sound stays.
    bool copyIfNewer (Contents& into) const;
    juce::String getName() const;

    // Each bin's largest magnitude over the largest bin; every bin covers at least one sample.
    static std::vector<float> makePeaks (const float* samples, size_t count);

    // Held only long enough to copy or replace the contents.
    juce::CriticalSection lock;

private:
    Contents contents;
};
