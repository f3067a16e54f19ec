// The sound engine: one block of stereo audio, the held notes and a parameter record in, the vael out.
#pragma once

#include "BlockParameters.h"
#include "BloomBank.h"
#include "DeepMoon.h"
#include "DelayLine.h"
#include "EchoMoon.h"
#include "FdnReverb.h"
#include "Filters.h"
#include "FrozenBuffer.h"
#include "GhostMoon.h"
#include "GlitterFeedback.h"
#include "GrainCloud.h"
#include "KeyFinder.h"
#include "MassiveStage.h"
#include "PitchTracker.h"
#include "PlayVoices.h"
#include "SamplePlayer.h"
#include "ScaleTable.h"
#include "ShimmerMoon.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class VaelEngine
{
public:
    static constexpr float kMinSampleRate = 8000.0f;
    static constexpr float kMaxSampleRate = 768000.0f;
    static constexpr int kNumMoons = 4; // echo, shimmer, deep, ghost
    static constexpr float kHoveredMoonSpeed = 0.08f;
    static constexpr float kConfidentNote = 0.5f; // tracker confidence above which a note counts
    static constexpr float kConfidentNoteLevel = 0.002f; // input level above which a note counts
    static constexpr int kScopeSize = 8192;
    static constexpr float kDuckStartDb = 42.0f; // ducking begins at -42 dBFS
    static constexpr float kMassiveRest = 0.0001f; // the smoothed massive at or below which its stage is off

    VaelEngine() = default;

    // Sizes every buffer for the rate (clamped to 8 kHz .. 768 kHz) and ends with reset.
    void prepare (float sampleRate);
    // Silences all audio state without freeing or resizing anything.
    void reset() noexcept;
    // One block in place; left and right are distinct buffers of at least numSamples.
    void process (float* left, float* right, int numSamples, const BlockParameters* parameters) noexcept;

    float getSampleRate() const noexcept { return fs; }

    // Called by the MIDI intake between blocks.
    void setSustain (bool down) noexcept;
    void playNoteOn (int note, float velocity) noexcept { playVoices.noteOn (note, velocity, playRoot, voiceStamp); }
    void sampleNoteOn (int note, float velocity) noexcept { samplePlayer.noteOn (note, velocity, voiceStamp); }
    // A key went up: its voices fade, or wait for the pedal while it is down.
    void releaseNote (int note) noexcept;

    // The freeze steps of a block, in this order: the switch's edges, the restore of a stored span, the
    // capture of a new freeze. Public so that a test can interleave the state reader between them.
    void followFreezeSwitch (const BlockParameters& p) noexcept;
    void restoreStoredSpan (const BlockParameters& p) noexcept;
    void captureFrozenSpan() noexcept;

    float playAttackTime = 0.12f;
    float playReleaseTime = 0.5f;

    FrozenBuffer frozenBuffer;

    PlayVoices playVoices;
    // The user's own sound and its voices; load and clear run on the message thread.
    SamplePlayer samplePlayer;

    // Recording of the input for the user's own sound: 0 idle, 1 recording, 2 full.
    std::atomic<int32_t> recordState { 0 };
    std::atomic<int32_t> recordCount { 0 };
    std::vector<float> recordBuffer;
    int64_t voiceStamp = 0;

    // Written by the MIDI intake between blocks.
    std::array<float, 128> velocity {};
    std::array<uint8_t, 128> heldCount {};
    bool sustain = false;
    bool playMode = false;

    int32_t playRoot = 60;
    int32_t freezeRoot = -1;
    float lastNote = 60.0f; // the last confidently tracked note
    int64_t lastNoteAge = int64_t (1) << 30;
    float bloomFade = 1.0f;
    float bloomFadeCoefficient = 0.001f;

    float fs = 48000.0f;
    // The capture rings, the 96 cloud grains, their spawn timers and the cloud high-pass.
    GrainCloud cloud;
    GlitterFeedback glitter;

    PitchTracker pitchTracker;
    KeyFinder keyFinder;

    BloomBank bloomBank;
    FdnReverb reverb; // the main tail

    EchoMoon echo;
    ShimmerMoon shimmer;
    DeepMoon deep;
    GhostMoon ghost;

    // The ghost's late dry path: while it is active the dry signal is one second late.
    std::array<DelayLine, 2> dryRings;
    bool ghostSwitchOn = false; // the block's "ghostOn"
    bool ghostActive = false; // the state the dry path is in
    bool dryRingsCleared = false;
    float ghostFade = 1.0f;
    float ghostFadeStep = 0.01f;
    float bypassFade = 0.0f;
    float bypassFadeStep = 0.001f;
    float ghostAmount = 0.0f;

    // The massive stage's own deep moon, dry only, that adds a sub-octave under the moons.
    DeepMoon massiveDeep;
    // Low-passes on the massive deep's sub, two in series per channel, left first.
    std::array<Biquad, 4> massiveDeepLowPass;
    MassiveStage massiveStage;

    float echoAmount = 0.0f, shimmerAmount = 0.0f, deepAmount = 0.0f;
    // Drawn by the cloud, the play voices and the sample voices; never reseeded.
    uint32_t grainRandom = 0x2f6b9a1du;

    // The key of the block.
    ScaleNotes scaleNotes;
    int32_t root = 0;
    int32_t scale = 0;
    float chordNoise = 1.0f;
    bool chords = false;
    float bankBoost = 1.0f;
    float bankBoostTarget = 1.0f;
    int32_t chordMask = 0;
    int32_t customPickMask = -1;
    bool keyKnown = true;

    Smoother mix, dryToReverb, toneLowGain, toneHighGain, outputGain, massive;

    // The oscilloscope feed: the output before limiting and bypass.
    std::vector<float> scopeRing;
    int32_t scopeWrite = 0;
    float toneCache = -2.0f; // the "tone" the tone gains were last designed for
    std::array<OnePole, 2> toneSplit;

    std::array<float, kNumMoons> focusWeights { 1.0f, 1.0f, 1.0f, 1.0f };

    // The input above 4 kHz, whose level the display shows.
    OnePole highBandSplit;
    float highBandLevel = 0.0f;
    float duckEnvelope = 0.0f;
    float duckGain = 1.0f;
    float duckAttack = 1.0f, duckRelease = 1.0f, duckDown = 1.0f, duckUp = 1.0f;
    float duckDepthDb = 0.0f;
    float duckExponent = 0.0f, duckScale = 1.0f, duckFullGain = 1.0f;

    float inputLevel = 0.0f;
    float bloomLevel = 0.0f;

    bool frozen = false;
    bool editorWasOpen = true;

private:
    void setKeyOfBlock (const BlockParameters& p) noexcept;
    void setChords (const BlockParameters& p, int& allowedClasses) noexcept;
    void setCustomPicks (const BlockParameters& p) noexcept;
    void updatePlayMode (const BlockParameters& p) noexcept;
    void updateFreeze (const BlockParameters& p) noexcept;
    void setBloomNotes (const BlockParameters& p, int allowedClasses) noexcept;
    void setMainReverb (const BlockParameters& p, float m) noexcept;
    void setOutputStages (const BlockParameters& p) noexcept;
    void tiltTone (float& tL, float& tR) noexcept;
    void followDuck (float O) noexcept;
    void runGhostDryPath (float& L, float& R, float& gL, float& gR) noexcept;
    // Silence for the block and every audio state back at rest, as after reset; held notes stay held.
    void startAgainSilent (float* left, float* right, int numSamples) noexcept;
    static float limit (float x) noexcept;

    // The output gain jumps to the coming block's value after a reset instead of gliding from unity.
    bool outputGainPending = true;
};
