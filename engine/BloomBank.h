// The bloom bank: two-pole resonators on the key's notes from 48 to 96, excited by the tonal part of the input.
#pragma once

#include "Filters.h"
#include "ScaleTable.h"
#include "TonalFilter.h"

#include <array>
#include <cstdint>

class BloomBank
{
public:
    static constexpr int kMaxResonators = 50;
    static constexpr int32_t kLowestNote = 48;
    static constexpr int32_t kHighestNote = 96;

    struct Resonator
    {
        int32_t note = 60;
        int32_t degree = 0; // index of the note's pitch class in the scale it was built from
        float a1 = 0.0f, a2 = 0.0f, b = 0.0f, twoCos = 0.0f;
        float gain = 1.0f;
        float panLeft = 0.7f, panRight = 0.7f;
        float y1 = 0.0f, y2 = 0.0f, x1 = 0.0f, x2 = 0.0f;
        float energy = 0.0f;  // output power, smoothed
        float pickGain = 1.0f; // the smoothed class-mask gain
    };

    void prepare (float sampleRate);
    // Silences the resonators and the filter; notes, coefficients, pick gains, masks, noise and crossfade stay.
    void reset() noexcept;
    // Once per block: rebuilds on a key change (shared notes keep ringing), redesigns on a setting change.
    void setNotes (int32_t root, const ScaleNotes& scale, float q, float glitter, float bloom) noexcept;
    void process (float x, float& left, float& right) noexcept;

    // The note of the resonator with the most energy, or -1 when the bank is silent.
    int32_t loudestNote() const noexcept;

    std::array<Resonator, kMaxResonators> resonators;
    int32_t count = 0;

    // Set by the engine each block.
    bool frozen = false;
    float crossfadeTarget = 0.0f; // 0 tonal part only, 1 the raw input ("drumsIn")
    int32_t classMask = 0xFFF;    // bit k lets pitch class k sound
    float noiseTarget = 0.0f;

private:
    void rebuild (int32_t root, const ScaleNotes& scale) noexcept;
    void redesign() noexcept;
    void stepPickGains() noexcept;

    float fs = 48000.0f;
    int32_t builtRoot = -1;
    ScaleNotes builtScale;
    bool rebuildPending = true;
    float builtQ = -1.0f, builtGlitter = -1.0f, builtBloom = -1.0f;
    OnePole dcBlocker; // 90 Hz
    float excitationLevel = 0.0f, rawLevel = 0.0f;
    float autoGain = 0.0f;
    TonalFilter tonal;
    float crossfade = 0.0f;
    float noiseLevel = 0.0f;
    uint32_t noiseSeed = 22222u;
    bool maskActive = false;
    float pickRise = 0.001f, pickFall = 0.0001f;
};
