// The saved state as bytes: tag, version, parameter XML and the optional frozen span and sound.
#pragma once

#include "VaelEngine.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace state_chunk
{
constexpr int32_t kVersion = 1;
constexpr float kMinRate = VaelEngine::kMinSampleRate;
constexpr float kMaxRate = VaelEngine::kMaxSampleRate;
constexpr float kMinPeak = 0.000001f;
// No real signal comes near this; a larger stored peak is damage, and would overflow the tail.
constexpr float kMaxPeak = 1000.0f;
constexpr float kFrozenSeconds = 3.0f;
constexpr float kSampleSeconds = 20.0f;
constexpr int kMaxXmlDepth = 32;

const juce::String& stateTag();
const juce::String& frozenTag();
const juce::String& sampleTag();
} // namespace state_chunk

struct StoredFrozenSpan
{
    float rate = 48000.0f;
    int32_t root = -1; // MIDI note, -1 for none
    std::vector<float> samples;
};

struct StoredSound
{
    juce::String name;
    float rate = 48000.0f;
    float root = -1.0f; // fractional MIDI note, -1 for none
    std::vector<float> samples;
};

struct StateChunk
{
    juce::String parameterXml;
    std::optional<StoredFrozenSpan> frozen;
    std::optional<StoredSound> sound;
};

// Replaces the block's content with the chunk.
void writeStateChunk (const StateChunk& chunk, juce::MemoryBlock& destination);

// Nothing when the tag is wrong. A section that fails its checks comes back absent; every number
// read is treated as hostile, truncated data reads as zeros, and a text that is not valid UTF-8 reads
// as empty.
std::optional<StateChunk> readStateChunk (const void* data, size_t numBytes);

// The parameter tree of the XML when its tag is the state's type (ignoring case), else an invalid
// tree. A parameter entry whose value is not a finite number gets the value the parameter has now.
juce::ValueTree parseParameterState (const juce::String& xml,
                                     const juce::Identifier& stateType,
                                     const std::function<float (const juce::String& parameterId)>& currentValue);

// A root as stored: a MIDI note 0..127, otherwise none (-1).
int32_t sanitisedRoot (int32_t root) noexcept;
float sanitisedRoot (float root) noexcept;
