// The user's own sound before it reaches the engine: reading a file, checks, trim and loudness.
#pragma once

#include "VaelEngine.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace sample_intake
{
constexpr float kMinRate = VaelEngine::kMinSampleRate;
constexpr float kMaxRate = VaelEngine::kMaxSampleRate;
constexpr float kMaxFileSeconds = 20.0f;
// A header may claim any channel count; beyond this a file is damage, and reading it would take hours.
constexpr int kMaxChannels = 64;
constexpr float kSilentPeak = 0.0001f;
constexpr float kMinSeconds = 0.05f;
constexpr float kTargetRms = 0.1f;
constexpr float kMaxPeak = 0.7f;
constexpr float kMaxGain = 31.6f;

const juce::String& silentMessage();
const juce::String& tooShortMessage();
const juce::String& cannotReadMessage();
const juce::String& nothingRecordedMessage();

struct SoundFile
{
    std::vector<float> mono;
    float rate = 0.0f;
    juce::String name; // the file name without folder and extension
};

// Reads at most the first 20 s of every channel and mixes them to mono, in bounded pieces so that
// a header's claims cannot force a huge allocation. Returns the message to show, empty on success.
juce::String readSoundFile (const juce::File& file, SoundFile& result);

// Checks for silence, trims the silent ends (10 ms kept before, 50 ms after), checks the length
// and sets the loudness. Returns the message to show, empty on success, when `prepared` is filled.
juce::String prepareSound (std::vector<float> samples, float rate, std::vector<float>& prepared);
} // namespace sample_intake
