// The deep moon: the mono signal an octave (or two) down, mixed with its own reverb in one of five tails.
#pragma once

#include "FdnReverb.h"
#include "Filters.h"
#include "OctaveShifter.h"

#include <array>
#include <cstdint>

// The slow amplitude wobble of the "Rumble" tail. Its two phases are wrapped doubles: a running time in
// seconds held as a float would stop advancing after a few minutes.
struct RumbleWobble
{
    static constexpr double kRateA = 0.4461062, kStartA = 1.0; // radians per second, radians
    static constexpr double kRateB = 1.0681416;

    double phaseA = kStartA;
    double phaseB = 0.0;

    void restart() noexcept
    {
        phaseA = kStartA;
        phaseB = 0.0;
    }
    void advance (double secondsPerSample) noexcept;
    float value() const noexcept;
};

class DeepMoon
{
public:
    enum Tail { kShort, kLong, kSub, kRumble, kTwoOctaves, kNumTails };

    void prepare (float sampleRate);
    // Clears the shifters, the reverb, the filters, the level and the wobble; phase and settings stay.
    void reset() noexcept;
    // Once per block: amount 0..1, "deepTail" index and host tempo.
    void setParameters (float amount, int newTail, double bpm) noexcept;
    // Once per sample: adds the deep of the mono input to the accumulators.
    void process (float input, float& left, float& right) noexcept;

    // Written by the engine: the focus each block; dryOnly before prepare for the massive instance,
    // which never runs its reverb.
    float focus = 1.0f;
    bool dryOnly = false;

    // Read by the display.
    double phase = 4.2; // radians, turning backwards
    float level = 0.0f;

    int getTail() const noexcept { return tail; }
    const FdnReverb& getReverb() const noexcept { return reverb; }

private:
    float rate = 48000.0f;
    OctaveShifter shifterA, shifterB;
    FdnReverb reverb;
    std::array<OnePole, 2> inputLowpass, toneLowpass, subLowpass;
    OnePole highpass;
    float amountSmoothing = 1.0f, smoothedAmount = 0.0f, targetAmount = 0.0f;
    float directSmoothing = 1.0f, smoothedDirect = 0.0f, direct = 0.0f;
    float rotationRate = 0.0f;
    int32_t tail = kShort;
    float wet = 0.0f;
    RumbleWobble rumble;
    bool tailInitialised = false;
    bool resting = false;
    float gainLeft = 0.0f, gainRight = 0.0f;
    float lastAmount = -1.0f;
    int32_t lfoCounter = 0;
};
