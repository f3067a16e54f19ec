// The grain cloud: three capture rings of the bloom, 96 grains sprayed from them, and the cloud high-pass.
#pragma once

#include "BlockParameters.h"
#include "Filters.h"
#include "FrozenBuffer.h"
#include "Grain.h"
#include "RaisedSineWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

class GrainCloud
{
public:
    static constexpr int kMaxGrains = 96;
    static constexpr int kNumRings = 3;
    static constexpr float kCaptureSeconds = 4.0f;
    static constexpr float kFrozenSeconds = 3.0f;
    // Grains always end this far before the newest captured sample, so interpolation never reads unwritten data.
    static constexpr int32_t kGuardSamples = 16;
    static constexpr float kSpawnLevel = 0.0005f; // below this bloom level an unfrozen cloud stops spawning
    // A grain reading faster than this would alias; the cloud's own never reach it, a play voice's may.
    static constexpr float kMaxGrainRate = 4.5f;
    // A new high-pass cutoff is reached over this time, so that a jump in "massive" bends nothing.
    static constexpr float kHighPassGlideSeconds = 0.02f;

    void prepare (float sampleRate);
    // Rings, filter states, grains, counters and timers to zero; the high-pass design stays.
    void reset() noexcept;

    // One sample of the bloom into the three rings (only while not frozen).
    void capture (float x) noexcept;

    // The moment of freezing: grains read the span before this position from now on.
    void markFreeze() noexcept { freezePosition = totalWritten; }
    // Copies the last three seconds before the freeze into the buffer; the caller holds its mutex.
    void copyFrozenSpan (FrozenBuffer& buffer, int32_t root) const noexcept;
    // Rebuilds the rings from a stored span; the caller holds its mutex. False when the span is empty at this rate.
    bool restoreFrozen (FrozenBuffer& buffer) noexcept;

    // Redesigns the high-pass only when the clamped "massive" value moved; the first design after prepare
    // is taken at once, later ones glide there.
    void designHighPass (float massive) noexcept;
    // The block's long-grain and sparkle rates, also handed to the play voices.
    void setBlockRates (const BlockParameters& p) noexcept;
    // One sample of both spawn timers; the engine calls it only while the cloud may spawn.
    void runSpawnTimers (const BlockParameters& p, bool frozen, uint32_t& random) noexcept;
    void spawnGrain (uint8_t kind, const BlockParameters& p, bool frozen, uint32_t& random) noexcept;
    // Starts g reading the rings, transposed by pitchRatio (a play voice's note); false when no grain fits.
    // Only the cloud's own sparkles may travel across the stereo field.
    bool startGrain (Grain& g, uint8_t kind, const BlockParameters& p, bool frozen, float pitchRatio, bool panTravels,
                     uint32_t& random) const noexcept;
    // Adds every active grain into (left, right) and advances it.
    void render (float& left, float& right) noexcept;
    // One sample of one active grain, also for the play voices' grains.
    void renderGrain (Grain& g, float& left, float& right) const noexcept
    {
        const float p = g.age / g.length;
        const float envelope = g.kind == Grain::kLong ? raisedSineWindow (p)
                                                      : std::exp (-4.0f * p) * std::min (g.age / sparkleAttackSamples, 1.0f) * (1.0f - p);
        const float v = readForward (g.ring, g.readPosition) * envelope * g.gain;
        left += v * (g.startLeft + p * (g.endLeft - g.startLeft));
        right += v * (g.startRight + p * (g.endRight - g.startRight));
        g.readPosition += (double) g.rate;
        g.age += 1.0f;
        if (g.age >= g.length)
            g.active = false;
    }
    void highPass (float inLeft, float inRight, float& outLeft, float& outRight) noexcept;

    void switchOffGrains() noexcept;
    // Linear interpolation on the running sample count; wraps, also for negative positions.
    float read (int32_t ring, double position) const noexcept
    {
        const double k = std::floor (position);
        const int64_t index = ringIndex ((int64_t) k);
        const auto& data = captureRings[(size_t) ring];
        const float a = data[(size_t) index];
        const float b = data[index + 1 == captureLength ? 0 : (size_t) (index + 1)];
        return a + (b - a) * (float) (position - k);
    }

    float getLongRate() const noexcept { return longRate; }
    float getSparkleRate() const noexcept { return sparkleRate; }
    int activeGrainCount() const noexcept;

    // Read by the play voices and the display.
    int32_t captureLength = 1;
    int32_t captureWriteIndex = 0;
    int64_t totalWritten = 0;
    int64_t freezePosition = 0;
    std::array<std::vector<float>, kNumRings> captureRings;
    std::array<Grain, kMaxGrains> grains;
    float longGrainTimer = 0.0f;
    float sparkleTimer = 0.0f;

private:
    // read() for a grain: grains start at position 0 or later and only move forward, so truncation is the
    // floor, and they stay within a lap of the write position, so the ring index is found without dividing.
    float readForward (int32_t ring, double position) const noexcept
    {
        const auto k = (int64_t) position;
        int64_t index = k - (totalWritten - captureWriteIndex);
        if (index < 0)
            index += captureLength;
        if (index < 0 || index >= captureLength)
            index = ringIndex (k);
        const auto& data = captureRings[(size_t) ring];
        const float a = data[(size_t) index];
        const float b = data[index + 1 == captureLength ? 0 : (size_t) (index + 1)];
        return a + (b - a) * (float) (position - (double) k);
    }

    // k modulo captureLength in 0 .. captureLength - 1, by a multiplication rather than a 64-bit division.
    int64_t ringIndex (int64_t k) const noexcept
    {
        int64_t index = k - captureLength * (int64_t) ((double) k * inverseCaptureLength);
        if (index < 0)
            index += captureLength;
        else if (index >= captureLength)
            index -= captureLength;
        return index;
    }

    float fs = 48000.0f;
    double inverseCaptureLength = 1.0;
    float sparkleAttackSamples = 192.0f; // 4 ms
    // Every grain from this index on is inactive: spawning takes the first free slot, so the active grains
    // gather at the front and the rendering scans only up to here.
    int32_t activeEnd = 0;
    // Two sections per low-passed ring: ring 1 at 9 kHz, ring 2 at 4.2 kHz.
    std::array<Biquad, 2> ring1Filters, ring2Filters;
    OnePole highPassLeft, highPassRight;
    float cloudHighPassMassive = -1.0f;
    LinearGlide highPassGlide; // the coefficient of both channels
    float longRate = 1.0f;
    float sparkleRate = 0.0f;
};
