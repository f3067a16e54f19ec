// The display record that block processing publishes and the editor copies out whole.
#pragma once

#include "ScaleTable.h"

#include <array>
#include <cstdint>

struct UiSnapshot
{
    static constexpr int kScopePoints = 192;
    static constexpr int kSampleVoices = 8;

    float inputLevel = 0.0f;
    float detectedNote = -1.0f;
    int32_t root = 0;
    int32_t scale = 0;
    ScaleNotes scaleNotes;
    bool keyKnown = false;
    bool chords = false;
    int32_t chordMask = 0;
    int32_t pickMask = -1; // absolute pitch classes, -1 for none
    std::array<float, 12> glow {}; // per entry of scaleNotes
    int32_t strongestDegree = -1;
    float echoPhase = 0.0f;
    float echoLevel = 0.0f;
    int32_t echoPulses = 0;
    float echoAmount = 0.0f;
    float shimmerPhase = 0.0f, shimmerLevel = 0.0f, shimmerAmount = 0.0f;
    float deepPhase = 0.0f, deepLevel = 0.0f, deepAmount = 0.0f;
    float ghostPhase = 0.0f, ghostLevel = 0.0f, ghostAmount = 0.0f;
    float duckGain = 1.0f;
    bool playMode = false;
    int32_t playRoot = -1;
    bool sampleLoaded = false;
    std::array<float, kSampleVoices> samplePosition {}; // -1 for an idle voice once filled
    std::array<float, kSampleVoices> sampleEnvelope {};
    bool recording = false;
    float recordedSeconds = 0.0f;
    float inputHighBand = 0.0f;
    std::array<float, kScopePoints> scope {};
};

// Plain values only, so a copy is self-contained; the size is part of the record's contract.
static_assert (sizeof (UiSnapshot) == 1044, "UiSnapshot must stay 1044 bytes");

namespace UiScope
{
// Fills the trace from the output ring (ringSize samples, writeIndex the next slot to write), starting
// at the last rising zero crossing of a 150 Hz low-passed look-back, so a steady tone stands still.
void traceScope (std::array<float, UiSnapshot::kScopePoints>& trace,
                 const float* ring,
                 int ringSize,
                 int writeIndex,
                 float sampleRate) noexcept;
} // namespace UiScope
