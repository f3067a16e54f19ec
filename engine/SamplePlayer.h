// The user's own sound: its hand-over from the message thread and the eight voices that play it.
#pragma once

#include "BlockParameters.h"
#include "VoiceBank.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class SamplePlayer : public VoiceBank
{
public:
    static constexpr float kMinSourceRate = 8000.0f;
    static constexpr float kMaxSourceRate = 768000.0f;
    static constexpr float kMaxSeconds = 20.0f;
    static constexpr int kNumCopies = 3; // full band, 9 kHz and 4.2 kHz low-passed
    static constexpr int kPadding = 16;  // zeros after every copy
    // Below two samples there is nothing to interpolate between.
    static constexpr int32_t kMinPlayableLength = 2;
    static constexpr float kVoiceGain = 1.4f;
    static constexpr float kGrainGain = 0.5f;
    static constexpr float kMinAttackSeconds = 0.001f;
    static constexpr float kMinReleaseSeconds = 0.005f;

    using CopySet = std::array<std::vector<float>, kNumCopies>;

    // Message thread. A null, empty, or out-of-range-rate sound is refused and changes nothing.
    void load (const float* samples, int count, float sampleRate, float rootNote);
    void clear();
    void publishPending();

    // While no block runs: re-prepares the current set from the source at the engine rate.
    void prepare (float sampleRate);

    // Audio thread, at a block start: takes a pending set if its lock is free; true when it did.
    bool swapPending() noexcept;
    // Audio thread: enters or leaves sample mode and takes the block's voice settings.
    void beginBlock (const BlockParameters& p, const std::array<float, kNumKeys>& velocity, int64_t& voiceStamp) noexcept;
    void noteOn (int note, float velocity, int64_t& voiceStamp) noexcept;
    void render (float& left, float& right, const BlockParameters& p, uint32_t& random, float cutStep) noexcept;

    // Guards the source, its rate and root, playbackRoot, rootPeriod and the pending set.
    std::mutex mutex;
    std::vector<float> source;
    float sourceRate = 48000.0f;
    float sourceRoot = -1.0f; // MIDI note, may be fractional; -1 unknown
    float playbackRoot = 60.0f;
    CopySet current, pending; // each copy holds its length followed by kPadding zeros
    int32_t currentLength = 0, pendingLength = 0; // 0 = no sound
    float currentPlaybackRoot = 60.0f, pendingPlaybackRoot = 60.0f;
    float currentRootPeriod = 0.0f, pendingRootPeriod = 0.0f; // samples at the engine rate, 0 unknown
    float rootPeriod = 0.0f;
    int64_t clock = 0; // samples rendered while sample voices sound
    std::atomic<bool> pendingFlag { false };
    std::atomic<bool> hasSample { false };

    bool sampleMode = false;
    bool glide = false;
    float position = 0.25f;
    float attackStep = 0.01f, releaseStep = 0.0001f;
    float cachedAttack = 0.015f, cachedRelease = 0.5f; // seconds the steps were made from
    float windowGain = 1.0f;
    float cachedShape = 0.5f;

    // Folds any root into 47.5..71.5 without iterating.
    static float foldRoot (float root) noexcept;

private:
    struct Window
    {
        enum Kind { plain, flatTop, bell } kind = plain;
        float edge = 0.5f;     // flat top: the width of each raised-sine edge
        float exponent = 1.0f; // bell: the power of the raised sine
    };

    int32_t prepareCopies (CopySet& target);
    void spawnGrain (GrainVoice& voice, float length, const BlockParameters& p, uint32_t& random) noexcept;
    Window updateWindow (float grainShape) noexcept;
    float readCopy (const Grain& grain) const noexcept;

    float engineRate = 48000.0f; // written under the mutex, so load on the message thread can read it
};
