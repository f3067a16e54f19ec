// The easing every animated view of the editor uses, so that motion does not depend on the frame rate.
#pragma once

#include "SignalMath.h"

#include <cmath>

namespace VaelUI
{
/** The share of the way to its target that a value covers in a tick of dt seconds with time constant tau. */
inline float easeFactor (float dt, float tau) noexcept { return 1.0f - std::exp (-dt / tau); }

/** Moves the value toward its target by that share. */
inline void ease (float& value, float target, float dt, float tau) noexcept
{
    value += (target - value) * easeFactor (dt, tau);
}

// x²(3 − 2x), for x already in 0..1: the engine's.
using vael::smoothstep;
} // namespace VaelUI
