// The moons' pitch shifter: two taps crossfading through a delay line, reading at twice or half speed.
#pragma once

#include "DelayLine.h"
#include "RaisedSineWindow.h"

class OctaveShifter
{
public:
    // Sizes the ring for a crossfade window of the given length in samples; not for the audio thread.
    void prepare (float windowSamples);
    void reset() noexcept;

    // Inline: the deep and shimmer moons call them every sample.
    float shiftUp (float x) noexcept { return crossfade (x, upStep); }
    float shiftDown (float x) noexcept { return crossfade (x, downStep); }

    float getWindow() const noexcept { return window; }
    int32_t getRingSize() const noexcept { return ring.size; }

private:
    static constexpr float kTapOffset = 2.0f; // keeps the newest read clear of the sample being written

    // The fractional part, for a phase moved by less than one.
    static float wrap (float phase) noexcept
    {
        if (phase < 0.0f)
            return phase + 1.0f;
        if (phase >= 1.0f)
            return phase - 1.0f;
        return phase;
    }

    // Each tap's delay changes by one sample per sample (up) or half a sample (down); a tap jumps only when
    // its own phase wraps, where the raised-sine crossfade has silenced it.
    float crossfade (float x, float phaseStep) noexcept
    {
        ring.write (x);
        phase = wrap (phase + phaseStep);
        const float fade = raisedSineWindow (phase);
        const float other = phase < 0.5f ? phase + 0.5f : phase - 0.5f;
        const float a = ring.readDelayed (window * other + kTapOffset);
        const float b = ring.readDelayed (window * phase + kTapOffset);
        return a * (1.0f - fade) + b * fade;
    }

    DelayLine ring;
    float window = 3000.0f;
    float phase = 0.0f;
    float upStep = -1.0f / 3000.0f, downStep = 0.5f / 3000.0f; // phase per sample, set with the window
};
