// A short-time Fourier mask that keeps what is steady over time (tones) and drops what is broadband in one frame (hits).
#pragma once

#include "Fft.h"

#include <complex>
#include <cstdint>
#include <vector>

class TonalFilter
{
public:
    static constexpr int32_t kHistoryLength = 15;     // frames in each bin's time median
    static constexpr int32_t kNeighbourhood = 17;     // bins in each frame's frequency median
    static constexpr float kHighRateAbove = 70000.0f; // above this rate the frames double
    // The medians run four bins at a time; rows are padded to whole groups.
    static constexpr int32_t kLanes = 4;

    // Sizes every buffer and builds the transform tables; nothing allocates afterwards.
    void prepare (float sampleRate);
    void reset() noexcept;

    // One sample in, the tonal part frameSize samples late out.
    float process (float x) noexcept
    {
        inputRing[(size_t) inputWrite] = x;
        if (++inputWrite == frameSize)
            inputWrite = 0;
        const float a = output[(size_t) outputRead];
        output[(size_t) outputRead] = 0.0f;
        if (++outputRead == 2 * frameSize)
            outputRead = 0;
        if (++hopCounter >= hop)
        {
            hopCounter = 0;
            processFrame();
        }
        return a;
    }

    void processFrame() noexcept;
    // In place on spectrum; the inverse conjugates before and after, without scaling.
    void fft (bool inverse) noexcept;

    int32_t getFrameSize() const noexcept { return frameSize; }
    int32_t getHop() const noexcept { return hop; }
    std::vector<std::complex<float>>& getSpectrum() noexcept { return spectrum; }
    // Tests start the history at any slot: the medians do not depend on where it starts.
    void setHistorySlot (int32_t slot) noexcept { historySlot = (slot % kHistoryLength + kHistoryLength) % kHistoryLength; }

private:
    void updateHistory() noexcept;
    void applyMask() noexcept;

    Fft transform; // holds the bit-reversal pairs and the twiddles, built in prepare
    int32_t frameSize = 1024;
    int32_t hop = 256;
    int32_t bins = 513;
    int32_t binStride = 516; // bins rounded up to whole lane groups
    int32_t inputWrite = 0;
    int32_t hopCounter = 0;
    int32_t outputRead = 0;
    // The history row the next frame overwrites. It wraps by itself: a running frame count would overflow
    // after months of running and send the slot negative.
    int32_t historySlot = 0;
    std::vector<float> inputRing;
    std::vector<float> output; // 2·N, overlap-add
    std::vector<float> window; // periodic square-root Hann, for analysis and synthesis
    std::vector<float> history; // kHistoryLength rows of binStride, the magnitudes of the last frames, slot-major
    // The current frame's magnitudes with the edge values repeated kNeighbourhood / 2 times on each side.
    std::vector<float> magnitudes;
    std::vector<float> mask; // binStride
    std::vector<std::complex<float>> spectrum;
};
