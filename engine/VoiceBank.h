// The voice record shared by play and sample voices, and the bank of eight with its note bookkeeping.
#pragma once

#include "Grain.h"

#include <array>
#include <cstddef>
#include <cstdint>

struct GrainVoice
{
    static constexpr int kMaxGrains = 40;

    bool active = false;
    bool releasing = false; // fading out
    bool sustained = false; // key up, held by the pedal
    bool cut = false;       // fast fade, no new grains
    int32_t note = -1;
    float ratio = 1.0f; // pitch ratio to the sound's own pitch
    float gain = 0.0f;
    float envelope = 0.0f;
    float spawnTimer = 0.0f;   // samples to the next grain (a play voice's long grains)
    float sparkleTimer = 0.0f; // play voices only
    float driftValue = 0.0f, driftTarget = 0.0f, driftTimer = 0.0f; // sample voices only
    int64_t stamp = 0;         // start order; the smallest is the oldest
    double readPosition = 0.0; // sample voices only, in samples of the sound
    std::array<Grain, kMaxGrains> grains {};

    Grain* freeGrain() noexcept;
    void silenceGrains() noexcept;
};

using PlayVoice = GrainVoice;
using SampleVoice = GrainVoice;

struct VoiceBank
{
    static constexpr int kNumVoices = 8;
    static constexpr int kNumKeys = 128;
    // Below this the envelope is inaudible and the voice ends.
    static constexpr float kEndLevel = 0.0001f;

    std::array<GrainVoice, kNumVoices> voices {};
    int32_t activeCount = 0;

    // Takes the voice already on the note (restarted in place), else a free one (started clean), else
    // the oldest (taken over with its sound running), and marks it started.
    GrainVoice& startNote (int note, int64_t& voiceStamp) noexcept;
    // A key went up: the pedal holds its voices, or they fade.
    void releaseNote (int note, bool sustainDown) noexcept;
    // The pedal went up: held voices whose key is up fade.
    void liftSustain (const std::array<float, kNumKeys>& velocity) noexcept;
    // Every sounding voice fades fast and starts no more grains.
    void cutAll() noexcept;
    // Every sounding voice fades at its release rate, the pedal no longer holding it (all notes off).
    void releaseAll() noexcept;
    // Steps the envelope once; returns false when the voice has just ended (it adds nothing then).
    bool stepEnvelope (GrainVoice& voice, float attackStep, float releaseStep, float cutStep) noexcept;
    // Every voice and grain off at once.
    void silenceAll() noexcept;
};
