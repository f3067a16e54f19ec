// The key of what the engine hears: chroma of the spectral peaks at about 12 kHz, scored against 24 keys.
#pragma once

#include "Fft.h"
#include "Filters.h"

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

class KeyFinder
{
public:
    static constexpr float kDecimatedTargetHz = 12000.0f;
    static constexpr float kAntiAliasHz = 4200.0f;
    static constexpr int kFrameSize = 4096;
    static constexpr int kHopSize = 2048;
    static constexpr float kLowestHz = 65.0f;
    static constexpr float kHighestHz = 2000.0f;
    static constexpr int kFirstBin = 2;
    static constexpr int kLastBin = 2046;
    static constexpr float kMaxCentsOffSemitone = 0.35f;
    static constexpr float kSilentLevel = 0.003f;
    static constexpr float kLevelWeightScale = 20.0f;
    // Fixed at the nominal hop, so the fade and the timing do not follow the exact decimated rate.
    static constexpr float kFrameSeconds = 0.1706667f;
    static constexpr float kChromaDecayPerFrame = 0.0085333f; // a 20 s time constant at the nominal hop
    static constexpr float kScoringSeconds = 0.5f;
    static constexpr float kMinChromaToScore = 1.5f;
    static constexpr float kMinChromaToLock = 3.0f;
    static constexpr float kStrongBinShare = 0.08f;
    static constexpr int kMinStrongBins = 3;
    static constexpr float kOutOfScalePenalty = 1.5f;
    static constexpr float kChallengeMargin = 0.05f;
    static constexpr float kChallengeSeconds = 3.0f;

    static constexpr std::array<float, 12> kMajorProfile { 6.35f, 2.23f, 3.48f, 2.33f, 4.38f, 4.09f, 2.52f, 5.19f, 2.39f, 3.66f, 2.29f, 2.88f };
    static constexpr std::array<float, 12> kMinorProfile { 6.33f, 2.68f, 3.52f, 5.38f, 2.60f, 3.53f, 2.54f, 4.75f, 3.98f, 2.69f, 3.34f, 3.17f };

    // Sizes the buffers for the engine rate. The engine's prepare ends with its reset.
    void prepare (float sampleRate);
    void reset() noexcept;

    // One mono sample with the engine's input level; now and then completes an analysis frame.
    void pushSample (float x, float inputLevel) noexcept
    {
        const float y = antiAlias[1].process (antiAlias[0].process (x));
        if (++decimationCounter < decimation)
            return;
        decimationCounter = 0;
        ring[(size_t) writeIndex] = y;
        writeIndex = (writeIndex + 1) & (kFrameSize - 1);
        if (++hopCounter >= kHopSize)
        {
            hopCounter = 0;
            analyseFrame (inputLevel);
        }
    }

    void fft4096() noexcept { fft.forward (spectrum.data()); }
    // Scores all 24 keys and applies the lock and challenger rules.
    void updateKey (float seconds) noexcept;
    float scoreKey (int keyRoot, bool keyMinor) const noexcept;
    float profileCorrelation (int keyRoot, const std::array<float, 12>& profile) const noexcept;

    std::array<Biquad, 2> antiAlias;
    int32_t decimation = 4;
    int32_t writeIndex = 0;
    int32_t decimationCounter = 0;
    int32_t hopCounter = 0;
    float decimatedRate = 12000.0f;
    std::vector<float> ring;
    std::vector<float> window;
    std::vector<std::complex<float>> spectrum;
    std::array<float, 12> frameChroma {};
    std::array<float, 12> chroma {};
    int32_t root = 0;
    bool minor = true;
    bool locked = false;
    int32_t candidate = -1; // root·2 + (minor ? 1 : 0)
    float candidateSeconds = 0.0f;
    float secondsSinceScoring = 0.0f;

    // The analysed band in bins of the current rate, both ends included.
    int32_t firstBin = kFirstBin;
    int32_t lastBin = kLastBin;

private:
    void analyseFrame (float inputLevel) noexcept;

    Fft fft;
    float chromaDecay = 1.0f;
};
