// The massive stage: wider, brighter, denser and heavier as "massive" rises.
#pragma once

#include "Filters.h"

#include <array>
#include <cstdint>

// Mid/side shaping and a 5 kHz exciter from the first touch of the knob, an 8-sample peak compressor with
// a soft knee, and above massive 0.45 a band-split harmonic exciter with random stereo motion of the highs.
class MassiveStage
{
public:
    static constexpr float kHarmonicGain = 1.5f;
    static constexpr float kAirGain = 1.0f;
    static constexpr float kMakeUpDb = 6.0f; // at full massive
    static constexpr int kDetectorInterval = 8;
    // A new massive shape is reached over this time, so the gains it sets never step.
    static constexpr float kShapeGlideSeconds = 0.02f;

    void prepare (float sampleRate) noexcept;
    // Clears every filter, the detector and the motion.
    void reset() noexcept;
    // While the smoothed massive is at rest: the states the stage starts again from.
    void rest() noexcept;
    // G: the block's massive shape (0 up to massive 0.45, 1 at massive 1). The first after a reset is
    // taken at once; later ones glide there.
    void setShape (float G) noexcept;
    float getShape() const noexcept { return shape; }
    // One stereo sample in place; Y is the smoothed massive, above 0.0001.
    void process (float& left, float& right, float Y) noexcept;

private:
    // Both channels' band exciters side by side, one lane per channel and path: lanes 0 and 1 are the
    // left and right low (harmonic) paths, lanes 2 and 3 the left and right high (air) paths. Each array
    // of four is one filter stage across the lanes; its coefficients are in the matching array.
    struct BandLanes
    {
        using Lanes = std::array<float, 4>;
        static constexpr int kHighPasses = 4;

        alignas (16) Lanes splitState {}, splitCoefficient {}; // 150 Hz low / 2500 Hz split
        alignas (16) Lanes bandState {}, bandCoefficient {}; // second 150 Hz low / first 5000 Hz air low
        alignas (16) Lanes airLowState {}, airLowCoefficient {}; // second 5000 Hz air low (lanes 2, 3)
        alignas (16) Lanes envelope {}; // envLow left, right, envHigh left, right
        alignas (16) std::array<Lanes, kHighPasses> highPassState {}, highPassCoefficient {}; // 100 / 5000 Hz
        alignas (16) Lanes outLowState {}, outLowCoefficient {}; // 900 Hz harmonic / first 10000 Hz air
        alignas (16) Lanes topLowState {}, topLowCoefficient {}; // second 10000 Hz air (lanes 2, 3)

        void prepare (float fs) noexcept;
        // The left and right inputs in, the excited left and right out.
        void process (float& left, float& right, float G, float envelopeCoefficient) noexcept;
        void clear() noexcept;
    };

    void compress (float& left, float& right, float Y) noexcept;
    void applyShape (float G) noexcept;

    float fs = 48000.0f;

    OnePole sideLow, midLow;
    std::array<OnePole, 2> exciterLowPass;

    float envelope = 0.0f;
    float gainReduction = 0.0f; // dB
    float attackCoefficient = 1.0f, releaseCoefficient = 1.0f;
    float gain = 1.0f;
    float gainStep = 0.0f;
    int32_t countdown = 0;

    BandLanes bands;
    float bandEnvelopeCoefficient = 1.0f;

    std::array<OnePole, 2> highSmooth;
    uint32_t motionRandom = 0x51ed270bu;
    std::array<float, 2> motion { 0.0f, 0.0f };
    std::array<float, 2> motionTarget { 0.0f, 0.0f };
    float motionCoefficient = 1.0f;
    int32_t motionCountdown = 0;

    float shape = 0.0f; // G
    float bassLift = 0.0f; // 0.25·G
    float motionDepth = 0.0f; // 0.85·G
    float highLift = 1.0f; // 1 + 0.5·G
    LinearGlide shapeGlide;
};
