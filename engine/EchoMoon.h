// The echo moon: a tempo-synced feedback echo, or the Unwind smear, panning slowly round the stereo field.
#pragma once

#include "DelayLine.h"
#include "Filters.h"

#include <algorithm>
#include <array>
#include <cstdint>

class EchoMoon
{
public:
    static constexpr int kMaxTaps = 12;
    static constexpr int kBarIndex = 6;
    static constexpr int kUnwindIndex = 7;
    static constexpr float kMaxDelaySeconds = 8.0f;
    static constexpr float kSmearSeconds = 4.1f; // the smear's reach, and how long it rings out

    void prepare (float sampleRate);
    // Clears the rings, filters and levels; phase, focus, pulses and the settings stay.
    void reset() noexcept;
    // Once per block: amount 0..1, "echoTime" index, host tempo and bar length in quarter notes.
    void setParameters (float newAmount, int timeIndex, double bpm, double barQuarters) noexcept;
    // Once per sample: adds the echo of the mono input to the accumulators.
    void process (float input, float& left, float& right) noexcept;

    // Written by the engine each block.
    float focus = 1.0f;
    // "massive" clamped to 0..1; a new value glides in.
    void setMassive (float m) noexcept
    {
        massiveGlide.setTarget (m, glideSamples);
        applySettings();
    }

    // Read by the display.
    double phase = 0.0; // radians, turning backwards
    float levelFast = 0.0f;
    int32_t pulses = 0;

    float getCurrentDelay() const noexcept { return currentDelay; }
    int getTapCount() const noexcept { return tapCount; }
    float getTapTime (int tap) const noexcept { return tapTime[(size_t) tap]; }
    // The feedback the settings ask for (the loop reaches it within the setting glide).
    float getFeedback() const noexcept { return feedbackGlide.target; }

private:
    // A ring whose samples from before the moon last woke read as silence, so nothing old is replayed.
    struct Ring
    {
        DelayLine line;
        int32_t fresh = 0; // samples written since the moon woke, up to the ring size

        // Inline: the echo reads twice a sample, the smear up to twelve times.
        void write (float x) noexcept
        {
            line.write (x);
            if (fresh < line.size)
                ++fresh;
        }

        float read (float delay) const noexcept
        {
            const float d = std::max (delay, 1.0f);
            const auto whole = (int32_t) d;
            const float fraction = d - (float) whole;
            const float a = whole <= fresh ? line.tap (whole) : 0.0f;
            const float b = whole + 1 <= fresh ? line.tap (whole + 1) : 0.0f;
            return a + (b - a) * fraction;
        }
    };

    void wake() noexcept;
    void updatePan() noexcept;
    void smear (float& left, float& right, float& level) noexcept;
    void glideSettings() noexcept;
    void applySettings() noexcept;

    float rate = 48000.0f;
    Ring delayRing;
    float delaySmoothing = 1.0f;
    float currentDelay = 24000.0f, targetDelay = 24000.0f;
    float approachDelay = 24000.0f; // the first of the two smoothing stages
    OnePole loopLowPass, loopHighPass;
    float amount = 0.0f;
    float feedback = 0.18f;
    float rotationRate = 0.0f;
    float heldAmount = 0.0f;
    float pan = 0.5f, gainLeft = 0.0f, gainRight = 0.0f;
    float lastAmount = -1.0f;
    std::array<float, 2> tapPanLeft { 1.0f, 1.0f }, tapPanRight { 0.0f, 0.0f };
    int32_t lfoCounter = 0;
    int32_t lastTimeIndex = -1;
    double lastBpm = 0.0, lastBarQuarters = 0.0;
    Ring smearRing;
    OnePole smearHighPass; // one state serves both sides, left first
    std::array<float, kMaxTaps> tapTime {}, tapGain {};
    int32_t tapCount = 0;
    int32_t smearHold = 0;
    bool unwind = false;
    bool delayInitialised = false;
    bool resting = false;
    float unwindAmount = 0.0f, heldUnwindAmount = 0.0f;
    float massive = 0.0f;
    // amount, unwindAmount, feedback and massive follow these; the first settings after prepare or
    // reset are taken at once.
    LinearGlide amountGlide, unwindGlide, feedbackGlide, massiveGlide;
    bool settingsGliding = false;
    int32_t glideSamples = 960;
    float levelSlow = 0.0f;
    float samplesSincePulse = 1.0e9f;
};
