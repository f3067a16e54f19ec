// Each tap's delay changes by one sample per sample (up) or half a sample (down); a tap jumps only when
// its own phase wraps, where the raised-sine crossfade has silenced it.
#include "OctaveShifter.h"

#include "RaisedSineWindow.h"


namespace
{
constexpr float kTapOffset = 2.0f; // keeps the newest read clear of the sample being written

// The fractional part, for a phase moved by less than one.
float wrap (float phase) noexcept
{
    if (phase < 0.0f)
        return phase + 1.0f;
    if (phase >= 1.0f)
        return phase - 1.0f;
    return phase;
}
} // namespace

void OctaveShifter::prepare (float windowSamples)
{
    window = windowSamples;
    ring.prepare (20 + (int32_t) (2.0f * window));
    reset();
}

void OctaveShifter::reset() noexcept
{
    ring.clear();
    phase = 0.0f;
}

float OctaveShifter::shiftUp (float x) noexcept { return crossfade (x, -1.0f / window); }

float OctaveShifter::shiftDown (float x) noexcept { return crossfade (x, 0.5f / window); }

float OctaveShifter::crossfade (float x, float phaseStep) noexcept
{
    ring.write (x);
    phase = wrap (phase + phaseStep);
    const float fade = raisedSineWindow (phase);
    const float other = phase < 0.5f ? phase + 0.5f : phase - 0.5f;
    const float a = ring.readDelayed (window * other + kTapOffset);
    const float b = ring.readDelayed (window * phase + kTapOffset);
    return a * (1.0f - fade) + b * fade;
}
