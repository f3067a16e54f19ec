// What the four moons share: the beat of the host tempo, their rotation step, and when a moon rests.
#pragma once

#include "SignalMath.h"

#include <algorithm>
#include <cstdint>

namespace vael
{
// A moon whose amount and level are both below these stops computing until it is needed again.
constexpr float kMoonRestAmount = 0.0005f;
constexpr float kMoonRestLevel = 1.0e-6f;
// Samples between a moon's pan updates.
constexpr int32_t kMoonPanInterval = 32;
// A moon's level-setting values reach a new setting over this time, so a jump in them never steps the sound.
constexpr float kMoonSettingGlideSeconds = 0.02f;

// The step of a follower that rises by `rise` and falls by `fall`: x > level ? rise : fall, without a
// branch, since on sound a rise is about as likely as a fall and a branch would often be mispredicted.
inline float followerStep (float x, float level, float rise, float fall) noexcept
{
    const float steps[2] = { fall, rise };
    return steps[x > level];
}

// Seconds per beat; tempos outside 30..300 BPM are held at the nearer end.
inline float beatSeconds (double bpm) noexcept { return (float) (60.0 / std::clamp (bpm, 30.0, 300.0)); }

// Radians per sample of a moon that turns once in beatsPerTurn beats.
inline float rotationStep (float beatSeconds, float beatsPerTurn, float sampleRate) noexcept
{
    return kTwoPi / (sampleRate * beatSeconds * beatsPerTurn);
}
} // namespace vael
