// The shimmer moon: the mono signal an octave or two up into its own reverb, fed back an octave higher.
#pragma once

#include "FdnReverb.h"
#include "Filters.h"
#include "OctaveShifter.h"

#include <array>
#include <cstdint>

class ShimmerMoon
{
public:
    static constexpr float kWindowSeconds = 0.07f;

    void prepare (float sampleRate);
    // Clears the shifters, the reverb, the filters and the level; phase and settings stay.
    void reset() noexcept;
    // Once per block: amount 0..1, "shimmerHeight" index and host tempo.
    void setParameters (float amount, int height, double bpm) noexcept;
    // Once per sample: adds the shimmer of the mono input to the accumulators.
    void process (float input, float& left, float& right) noexcept;

    // Written by the engine each block.
    float focus = 1.0f;
    // "massive" clamped to 0..1; a new value glides in.
    void setMassive (float m) noexcept
    {
        massiveGlide.setTarget (m, glideSamples);
        if (! massiveGlide.gliding())
            massive = massiveGlide.value;
    }

    // Read by the display.
    double phase = 2.4; // radians, turning forwards
    float level = 0.0f;

    float getFeedback() const noexcept { return feedback; }
    bool isTwoOctaves() const noexcept { return twoOctaves; }

private:
    float rate = 48000.0f;
    std::array<OctaveShifter, 3> shifters; // two in series on the input, one in the feedback
    FdnReverb reverb;
    OnePole inputHighpass, feedbackHighpass;
    std::array<OnePole, 2> outputLowpass;
    float amountSmoothing = 1.0f, smoothedAmount = 0.0f, targetAmount = 0.0f;
    float feedback = 0.3f;
    float feedbackSample = 0.0f;
    float rotationRate = 0.0f;
    bool twoOctaves = false;
    bool resting = false;
    float gainLeft = 0.0f, gainRight = 0.0f;
    float lastAmount = -1.0f;
    int32_t lfoCounter = 0;
    int32_t lastHeight = -1;
    double lastBpm = 0.0;
    float massive = 0.0f;
    LinearGlide massiveGlide; // the first value after prepare is taken at once
    int32_t glideSamples = 960;
};
