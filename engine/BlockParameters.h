// The per-block parameter record that block processing builds and the engine reads.
#pragma once

#include <cstdint>

struct BlockParameters
{
    float glitter = 0.6f;
    float swirl = 0.4f;
    float bloom = 0.6f;
    int32_t tail = 1; // 0 Short, 1 Normal, 2 Endless
    float mix = 0.4f;
    bool freeze = false;
    bool keyAuto = false;
    int32_t keyRoot = 0;
    int32_t keyScale = 0;
    float echo = 0.0f; // 0 while "echoOn" is off, as for every moon amount
    int32_t echoTime = 3;
    float shimmer = 0.0f;
    int32_t shimmerHeight = 0;
    float deep = 0.0f;
    int32_t deepTail = 0;
    bool drumsIn = false;
    double bpm = 120.0;
    float duck = 0.0f;
    float tone = 0.0f;
    float massive = 0.0f;
    float outputGain = 1.0f; // linear
    int32_t hoveredMoon = -1; // 0 echo, 1 shimmer, 2 deep, 3 ghost, -1 none
    float ghost = 0.0f;
    int32_t ghostSwell = 1;
    bool ghostOn = false;
    bool chords = false;
    int32_t heldMask = 0; // pitch classes held on MIDI, bits 0..11
    int32_t pickMask = -1; // bit i = the note i semitones above the key root, -1 for none
    double barLength = 4.0; // quarter notes per bar
    bool bypass = false;
    bool editorOpen = true;
    bool play = false;
    float position = 0.25f;
    bool glide = false;
    float grainSize = 1.0f;
    float grainShape = 0.5f;
    float grainReverse = 0.0f;
    float grainColour = 0.0f;
    float grainDrift = 0.0f;
    float glideSpeed = 1.0f; // negative plays backwards
    float noteAttack = 0.015f; // seconds
    float noteRelease = 0.5f; // seconds
};

// Returns target when value lies strictly within tolerance of it.
inline float snapTo (float value, float target, float tolerance) noexcept
{
    const float difference = value - target;
    return (difference < tolerance && -difference < tolerance) ? target : value;
}
