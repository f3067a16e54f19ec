// The stereo feedback-delay-network reverb: diffusers, eight modulated lines, a Hadamard mix and damping.
#pragma once

#include "DelayLine.h"
#include "DiffuserChain.h"

#include <array>
#include <cstdint>

class FdnReverb
{
public:
    static constexpr int kNumLines = 8;
    static constexpr float kReferenceRate = 48000.0f;
    // A new size moves the line lengths there over this time, so the taps slide instead of jumping.
    static constexpr float kLengthGlideSeconds = 0.05f;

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
    // Recomputes the per-line values only when a setting changed (or after prepare). The first settings
    // after prepare take the line lengths at once; later ones glide them there.
    void setParameters (const Settings& settings) noexcept;
    void process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

    const Settings& getSettings() const noexcept { return settings; }
    // The length the settings ask for, and the one the line reads at now (they differ while gliding).
    float getLineLength (int line) const noexcept { return lengthTarget[(size_t) line]; }
    float getCurrentLineLength (int line) const noexcept { return length[(size_t) line]; }
    float getFeedbackGain (int line) const noexcept { return feedbackGain[(size_t) line]; }
    float getDampingCoefficient() const noexcept { return dampingCoefficient[0]; }
    const DelayLine& getLine (int line) const noexcept { return lines[(size_t) line]; }

private:
    void startModulation() noexcept;
    void updateModulation() noexcept;
    void glideLengths() noexcept;

    float fs = kReferenceRate;
    std::array<DelayLine, kNumLines> lines;
    std::array<float, kNumLines> baseLength {};
    // The per-line values are arrays of their own, so the eight lines run in two SSE registers.
    alignas (16) std::array<float, kNumLines> length {};
    alignas (16) std::array<float, kNumLines> lengthStep {};
    std::array<float, kNumLines> lengthTarget {};
    int32_t glideRemaining = 0; // samples until length reaches lengthTarget
    alignas (16) std::array<float, kNumLines> feedbackGain {};
    // One one-pole low-pass per line.
    alignas (16) std::array<float, kNumLines> dampingCoefficient {};
    alignas (16) std::array<float, kNumLines> dampingState {};
    std::array<DiffuserChain, 2> diffusers;
    std::array<DiffuserChain::Delays, 2> diffuserDelay {};
    double modulationPhase = 0.0;
    double phaseStep = 0.0; // π/fs per sample
    alignas (16) std::array<float, kNumLines> modulationOffset {};
    alignas (16) std::array<float, kNumLines> modulationStep {};
    int32_t modulationCountdown = 0;
    Settings settings;
    bool dirty = true;
};
