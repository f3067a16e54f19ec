// The eight play voices: MIDI notes replaying the frozen capture as grains at the played pitch.
#pragma once

#include "BlockParameters.h"
#include "GrainCloud.h"
#include "VoiceBank.h"

#include <cstdint>

struct PlayVoices : VoiceBank
{
    static constexpr float kVoiceGain = 1.6f;
    static constexpr float kCutSeconds = 0.03f;
    static constexpr int kLowestRoot = 48; // the play root is folded into 48..71

    // One-pole steps; prepare makes them from the engine's attack and release times and the cut time.
    float attackStep = 0.001f;
    float releaseStep = 0.0001f;
    float cutStep = 0.01f; // also fades the sample voices

    void prepare (float sampleRate, float attackSeconds, float releaseSeconds) noexcept;
    // Folds any root into 48..71 without iterating, so no stored or computed root can stall a block.
    static int32_t foldRoot (int64_t root) noexcept;

    void noteOn (int note, float velocity, int32_t playRoot, int64_t& voiceStamp) noexcept;
    // A grain from the cloud's frozen rings at the voice's pitch.
    void spawnGrain (GrainVoice& voice, uint8_t kind, const BlockParameters& p, const GrainCloud& cloud, uint32_t& random) noexcept;
    // Adds one sample of every active voice into the grain cloud's sums, spawning at the cloud's block rates.
    void render (float& left, float& right, const BlockParameters& p, const GrainCloud& cloud, uint32_t& random,
                 float sampleRate) noexcept;
};
