// The eight play voices: MIDI notes replaying the frozen capture as grains at the played pitch.
#pragma once

#include "BlockParameters.h"
#include "VoiceBank.h"

#include <cstdint>

// What the play voices read of the grain cloud's capture while it is frozen.
struct FrozenCapture
{
    static constexpr int kNumRings = 3; // full band, 9 kHz and 4.2 kHz low-passed
    const float* rings[kNumRings] {};
    int32_t length = 1;
    int64_t freezePosition = 0;
    int64_t totalWritten = 0;
};

struct PlayVoices : VoiceBank
{
    static constexpr float kVoiceGain = 1.6f;
    static constexpr float kAttackSeconds = 0.12f;
    static constexpr float kReleaseSeconds = 0.5f;
    static constexpr float kCutSeconds = 0.03f;
    // Grains reading faster than this would alias into noise.
    static constexpr float kMaxGrainRatio = 4.5f;
    static constexpr int kLowestRoot = 48; // the play root is folded into 48..71

    // One-pole steps; prepare makes them from the times above.
    float attackStep = 0.001f;
    float releaseStep = 0.0001f;
    float cutStep = 0.01f; // also fades the sample voices

    void prepare (float sampleRate) noexcept;
    // Folds any root into 48..71 without iterating, so no stored or computed root can stall a block.
    static int32_t foldRoot (int64_t root) noexcept;

    void noteOn (int note, float velocity, int32_t playRoot, int64_t& voiceStamp) noexcept;
    void spawnGrain (GrainVoice& voice, uint8_t kind, const BlockParameters& p, const FrozenCapture& capture,
                     uint32_t& random, float sampleRate) noexcept;
    // Adds one sample of every active voice into the grain cloud's sums.
    void render (float& left, float& right, const BlockParameters& p, float longRate, float sparkleRate,
                 const FrozenCapture& capture, uint32_t& random, float sampleRate) noexcept;
};
