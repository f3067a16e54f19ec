// The engine's small filter records: a biquad, its Butterworth low-pass design, a one-pole filter and a smoother.
#pragma once

#include "SignalMath.h"

#include <algorithm>
#include <cstdint>

// Transposed direct form II; constructed as a pass-through.
struct Biquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }
};

// Butterworth low-pass (Q 0.7071), cutoff limited to 0.45·fs; sets the coefficients only.
inline void designLowPass (Biquad& filter, float cutoffHz, float sampleRate) noexcept
{
    const float w = vael::kTwoPi * std::min (0.45f * sampleRate, cutoffHz) / sampleRate;
    const float alpha = std::sin (w) / 1.4142f;
    const float cosW = std::cos (w);
    const float a0 = 1.0f + alpha;
    filter.b0 = 0.5f * (1.0f - cosW) / a0;
    filter.b1 = (1.0f - cosW) / a0;
    filter.b2 = filter.b0;
    filter.a1 = -2.0f * cosW / a0;
    filter.a2 = (1.0f - alpha) / a0;
}

// One-pole low-pass as a (coefficient, state) pair; its high-pass output is the input minus the low-pass.
struct OnePole
{
    float coefficient = 1.0f;
    float state = 0.0f;

    void setCutoff (float cutoffHz, float sampleRate) noexcept { coefficient = vael::cutoffCoefficient (cutoffHz, sampleRate); }

    float lowPass (float x) noexcept
    {
        state += (x - state) * coefficient;
        return state;
    }

    float highPass (float x) noexcept { return x - lowPass (x); }
};

struct Smoother
{
    float coefficient = 1.0f;
    float value = 0.0f;
    float target = 0.0f;

    float step() noexcept
    {
        value += (target - value) * coefficient;
        return value;
    }
};

// A setting that moves to each new target in a straight line over a given number of samples and lands on
// it exactly, so a knob turned or a program chosen while sound plays never steps the sound. The first
// target after construction or settle() is taken at once.
struct LinearGlide
{
    float value = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    int32_t remaining = 0;
    bool jumpNext = true;

    void setTarget (float newTarget, int32_t samples) noexcept
    {
        target = newTarget;
        if (jumpNext || newTarget == value)
        {
            value = newTarget;
            remaining = 0;
            jumpNext = false;
            return;
        }
        remaining = std::max (samples, (int32_t) 1);
        step = (newTarget - value) / (float) remaining;
    }

    // One sample further along; the value it has then.
    float next() noexcept
    {
        if (remaining > 0)
            value = --remaining == 0 ? target : value + step;
        return value;
    }

    bool gliding() const noexcept { return remaining > 0; }
    // At the target now; the next target glides again.
    void land() noexcept
    {
        value = target;
        remaining = 0;
    }
    // At v now, and the next target is taken at once (after a reset, when nothing sounds).
    void restartAt (float v) noexcept
    {
        value = target = v;
        remaining = 0;
        jumpNext = true;
    }
    void settle() noexcept { restartAt (target); }
};
