// The stereo feedback-delay-network reverb: diffusers, eight modulated lines, a Hadamard mix and damping.
#pragma once

#include "DelayLine.h"
#include "DiffuserChain.h"
#include "Filters.h"

#include <array>
#include <cstdint>

class FdnReverb
{
public:
    static constexpr int kNumLines = 8;
    static constexpr float kReferenceRate = 48000.0f;

    struct Settings
    {
        float decaySeconds = 6.0f; // time to fall 60 dB; below 0.1 s counts as 0.1 s
        float brightness = 0.6f;   // 0..1, higher is brighter
        float size = 0.8f;         // 0..1
    };

    // Sizes and zeroes every line and stage for the rate; the next setParameters always applies.
    void prepare (float sampleRate);
    // Silences the sound; the settings stay.
    void reset() noexcept;
    // Recomputes the per-line values only when a setting changed (or after prepare).
    void setParameters (const Settings& settings) noexcept;
    void process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

    const Settings& getSettings() const noexcept { return settings; }
    float getLineLength (int line) const noexcept { return length[(size_t) line]; }
    float getFeedbackGain (int line) const noexcept { return feedbackGain[(size_t) line]; }
    float getDampingCoefficient() const noexcept { return damping[0].coefficient; }
    const DelayLine& getLine (int line) const noexcept { return lines[(size_t) line]; }

private:
    void startModulation() noexcept;
    void updateModulation() noexcept;

    float fs = kReferenceRate;
    std::array<DelayLine, kNumLines> lines;
    std::array<float, kNumLines> baseLength {};
    std::array<float, kNumLines> length {};
    std::array<float, kNumLines> feedbackGain {};
    std::array<OnePole, kNumLines> damping;
    std::array<DiffuserChain, 2> diffusers;
    std::array<DiffuserChain::Delays, 2> diffuserDelay {};
    double modulationPhase = 0.0;
    std::array<float, kNumLines> modulationOffset {};
    std::array<float, kNumLines> modulationStep {};
    int32_t modulationCountdown = 0;
    Settings settings;
    bool dirty = true;
};
