// Each tap's delay changes by one sample per sample (up) or half a sample (down); a tap jumps only when
// its own phase wraps, where the raised-sine crossfade has silenced it.
#include "OctaveShifter.h"

#include "RaisedSineWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kTapOffset = 2.0f; // keeps the newest read clear of the sample being written

float wrap (float phase) noexcept { return phase - std::floor (phase); }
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
    const auto write = (float) ring.writeIndex;
    const float a = ring.readAt (write - std::max (window * other + kTapOffset, 1.0f));
    const float b = ring.readAt (write - std::max (window * phase + kTapOffset, 1.0f));
    return a * (1.0f - fade) + b * fade;
}
