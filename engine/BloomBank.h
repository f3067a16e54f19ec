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
    // The arrays run on to a whole number of four-float vectors; the lanes past count hold zeros.
    static constexpr int kLanes = 4;
    static constexpr int kPaddedResonators = (kMaxResonators + kLanes - 1) / kLanes * kLanes;
    static constexpr int32_t kLowestNote = 48;
    static constexpr int32_t kHighestNote = 96;
    // A redesign or a new key moves the output and pan gains there over this time instead of stepping them.
    static constexpr float kGainGlideSeconds = 0.02f;
    // A note that a new key drops fades out over this time instead of ending in one sample.
    static constexpr float kDropFadeSeconds = 0.03f;

    // One array per field, so the per-sample loop runs four resonators at a time.
    struct Resonators
    {
        template <typename T>
        using Lanes = std::array<T, kPaddedResonators>;

        Lanes<int32_t> note {};
        Lanes<int32_t> degree {}; // index of the note's pitch class in the scale it was built from
        alignas (16) Lanes<float> a1 {};
        alignas (16) Lanes<float> a2 {};
        alignas (16) Lanes<float> b {};
        alignas (16) Lanes<float> twoCos {};
        alignas (16) Lanes<float> gain {};
        alignas (16) Lanes<float> panLeft {};
        alignas (16) Lanes<float> panRight {};
        alignas (16) Lanes<float> y1 {};
        alignas (16) Lanes<float> y2 {};
        alignas (16) Lanes<float> x1 {};
        alignas (16) Lanes<float> x2 {};
        alignas (16) Lanes<float> energy {};   // output power, smoothed
        alignas (16) Lanes<float> pickGain {}; // the smoothed class-mask gain
    };

    void prepare (float sampleRate);
    // Silences the resonators and the filter; notes, coefficients, pick gains, masks, noise and crossfade stay.
    void reset() noexcept;
    // Once per block: rebuilds on a key change (shared notes keep ringing), redesigns on a setting change.
    void setNotes (int32_t root, const ScaleNotes& scale, float q, float glitter, float bloom) noexcept;
    void process (float x, float& left, float& right) noexcept;

    // The note of the resonator with the most energy, or -1 when the bank is silent.
    int32_t loudestNote() const noexcept;

    // Resonators 0 .. count - 1 are in use. Behind them, from the next whole vector on, the notes the
    // last key changes dropped ring out their fades.
    Resonators resonators;
    int32_t count = 0;

    int32_t fadingNotes() const noexcept { return fadingCount; }

    // Set by the engine each block.
    bool frozen = false;
    float crossfadeTarget = 0.0f; // 0 tonal part only, 1 the raw input ("drumsIn")
    int32_t classMask = 0xFFF;    // bit k lets pitch class k sound
    float noiseTarget = 0.0f;

private:
    void rebuild (int32_t root, const ScaleNotes& scale) noexcept;
    void redesign() noexcept;
    void stepPickGains() noexcept;
    void runResonators (float e, float n, float& left, float& right) noexcept;
    void startGainGlide() noexcept;
    void glideGains() noexcept;
    // Moves resonator `from` of `source` (with its fade step) behind the ones in use, to fade out.
    void keepFading (const Resonators& source, size_t from, float step) noexcept;
    void fadeDropped (float& left, float& right) noexcept;
    void clearFading() noexcept;
    void silenceLane (size_t lane) noexcept;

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
    // 1 where classMask lets the resonator's class sound, for the classMask in wantBuiltFor.
    alignas (16) Resonators::Lanes<float> want {};
    int32_t wantBuiltFor = -1;

    // The designed output and pan gains, and the per-sample steps that reach them.
    struct GainGlide
    {
        alignas (16) Resonators::Lanes<float> gain {}, panLeft {}, panRight {};
    };
    GainGlide gainTarget, gainStep;
    int32_t gainGlideRemaining = 0;

    // The dropped notes: lanes fadeBegin .. fadeBegin + fadingCount - 1, whose pickGain falls by fadeStep.
    alignas (16) Resonators::Lanes<float> fadeStep {};
    int32_t fadeBegin = 0;
    int32_t fadingCount = 0;
};
