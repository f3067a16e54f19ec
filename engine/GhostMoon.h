// The ghost moon: for every note onset, a reversed swell of the recent input and its reverb that ends
// just before the one-second-late dry copy of the note arrives.
#pragma once

#include "DelayLine.h"
#include "FdnReverb.h"
#include "Filters.h"

#include <array>
#include <cstdint>

class GhostMoon
{
public:
    static constexpr int kMaxSlots = 6;
    enum Swell { kShort, kLong, kDark, kNumSwells };

    void prepare (float sampleRate);
    // Clears the reverb, the swell rings, the detector, the level and every slot; phase, settings and
    // the smoothed amount stay.
    void reset() noexcept;
    // Once per block: amount 0..1, "ghostSwell" index and host tempo.
    void setParameters (float amount, int kind, double bpm) noexcept;
    // Once per sample while the late dry path is active, on the undelayed input.
    void process (float inLeft, float inRight, float& left, float& right) noexcept;

    // Written by the engine each block.
    float focus = 1.0f;

    // Read by the display.
    double phase = 1.3; // radians, turning forwards
    float level = 0.0f;

    int activeSlots() const noexcept;
    int getSwellLength() const noexcept { return swellLength; }

private:
    struct Slot
    {
        bool active = false;
        int64_t start = 0;
        int32_t length = 0;
    };

    void detectOnset (float m) noexcept;
    void expireSlots() noexcept;

    float rate = 48000.0f;
    FdnReverb reverb;
    std::array<DelayLine, 2> swellRings;
    int32_t swellRingLength = 1;
    std::array<OnePole, 2> darkLowpass;
    OnePole onsetLowpass;
    float amountSmoothing = 1.0f, smoothedAmount = 0.0f, targetAmount = 0.0f;
    std::array<Slot, kMaxSlots> slots;
    float onsetFast = 0.0f, onsetSlow = 0.0f;
    float fastAttack = 1.0f, fastRelease = 1.0f, slowAttack = 1.0f, slowRelease = 1.0f;
    int64_t sampleCount = 0;
    int64_t lastOnset = -(int64_t (1) << 30);
    int32_t onsetGap = 1; // samples between two counted onsets
    int32_t onsetLead = 0; // a swell ends this long before the delayed onset
    int32_t dryDelay = 48000;
    float endFadeSamples = 1.0f;
    int32_t swellKind = kLong;
    int32_t swellLength = 10000;
    float rotationRate = 0.0f;
    bool kindInitialised = false;
};
