// Pitch of a mono signal by YIN on a copy decimated to about 12 kHz, refined on the full-rate signal.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

class PitchTracker
{
public:
    static constexpr float kDecimatedTargetHz = 12000.0f;
    static constexpr double kWindowSeconds = 0.05;
    static constexpr double kLowestHz = 70.0;
    static constexpr double kHighestHz = 1000.0;
    static constexpr double kHopSeconds = 0.01;
    static constexpr double kRefineSeconds = 0.03;
    static constexpr float kLowPassHz = 4500.0f;
    static constexpr float kLevelCoefficient = 0.0005f;
    static constexpr float kSilenceLevel = 0.0008f;
    static constexpr float kYinThreshold = 0.2f;
    static constexpr int kMaxRefineLags = 64;
    static constexpr int kRefineLanes = 4; // lags refined at once

    PitchTracker() = default;

    // Sizes every buffer for the rate and ends with reset.
    void prepare (float sampleRate);
    void reset() noexcept;

    // One full-rate sample; returns true when an analysis ran on it.
    bool push (float x) noexcept
    {
        fullRing[(size_t) fullIndex] = x;
        if (++fullIndex == (int32_t) fullRing.size())
            fullIndex = 0;

        s1 += (x - s1) * lowpassCoefficient;
        s2 += (s1 - s2) * lowpassCoefficient;
        level += (std::abs (x) - level) * kLevelCoefficient;

        if (++decimationCounter >= decimation)
        {
            decimationCounter = 0;
            decimatedRing[(size_t) writeIndex] = s2;
            if (++writeIndex == (int32_t) decimatedRing.size())
                writeIndex = 0;
        }

        if (--hopCountdown <= 0)
        {
            hopCountdown = hop;
            analyse();
            return true;
        }
        return false;
    }

    // Updates note and confidence from the newest samples.
    void analyse() noexcept;

    float rate = 48000.0f;
    float decimatedRate = 12000.0f;
    int32_t decimation = 4;
    int32_t window = 600;
    int32_t maxLag = 171;
    int32_t minLag = 12;
    int32_t hop = 480;
    int32_t writeIndex = 0;
    int32_t decimationCounter = 0;
    int32_t hopCountdown = 480;
    std::vector<float> decimatedRing;
    std::vector<float> frame; // newest first
    std::vector<float> difference;
    std::vector<float> fullRing;
    int32_t fullIndex = 0;
    int32_t refineLength = 1440;
    float lowpassCoefficient = 1.0f;
    float s1 = 0.0f, s2 = 0.0f;

    float note = 0.0f; // MIDI note number, fractional
    float confidence = 0.0f; // 0..1
    float level = 0.0f;

private:
    // Period in decimated samples from the YIN curve, or 0 when no lag is clearly periodic.
    float findDecimatedPeriod (float& dipValue) noexcept;
    // The full-rate period near the decimated estimate, or the estimate itself when no finer minimum exists.
    float refineFrequency (float frequencyHz) noexcept;

    std::vector<float> recent; // the newest full-rate samples unwrapped, newest first, for the refinement
};

// Root of a whole sound as a fractional MIDI note (median of its confident notes), or -1 for none.
// Allocates; meant for the message thread.
float detectRootNote (const float* samples, int count, float sampleRate);
