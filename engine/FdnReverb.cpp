// The feedback-delay-network reverb's sizing, settings and per-sample loop.
#include "FdnReverb.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Mutually prime-ish lengths at 48 kHz, so the echoes of the lines never line up.
constexpr float kLineTable[FdnReverb::kNumLines] = { 1447.0f, 1811.0f, 2143.0f, 2531.0f, 2957.0f, 3389.0f, 3907.0f, 4523.0f };
constexpr int32_t kLeftStageTable[DiffuserChain::kNumStages] = { 142, 107, 379, 277 };
// The right chain runs slightly longer so the two channels decorrelate.
constexpr int32_t kRightStageOffset = 23;
// Room for the longest line at size 1 plus the modulation's sway.
constexpr float kLineHeadroom = 1.6f;
constexpr int32_t kLineMargin = 68;

constexpr int32_t kModulationInterval = 16;
constexpr float kModulationDepthSeconds = 0.0012f;

constexpr float kMinDecaySeconds = 0.1f;
constexpr float kMinSizeScale = 0.55f;
constexpr float kDarkCutoffHz = 2500.0f;
constexpr float kCutoffRangeHz = 11500.0f;

constexpr float kInputGain = 0.35f;
constexpr float kOutputGain = 0.45f;
constexpr float kHadamardNorm = 0.35355338f; // 1/√8 keeps the mix lossless
} // namespace

void FdnReverb::prepare (float sampleRate)
{
    fs = sampleRate;
    dirty = true;
    const float scale = fs / kReferenceRate;
    for (int i = 0; i < kNumLines; ++i)
    {
        baseLength[(size_t) i] = kLineTable[i] * scale;
        lines[(size_t) i].prepare (kLineMargin + (int32_t) (kLineHeadroom * baseLength[(size_t) i]));
    }
    for (int c = 0; c < 2; ++c)
    {
        for (int k = 0; k < DiffuserChain::kNumStages; ++k)
            diffuserDelay[(size_t) c][(size_t) k] = (int32_t) ((float) (kLeftStageTable[k] + kRightStageOffset * c) * scale);
        diffusers[(size_t) c].prepare (diffuserDelay[(size_t) c]);
    }
    reset();
}

void FdnReverb::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (auto& chain : diffusers)
        chain.clear();
    for (auto& filter : damping)
        filter.state = 0.0f;
    startModulation();
}

void FdnReverb::startModulation() noexcept
{
    modulationPhase = 0.0;
    modulationOffset.fill (0.0f);
    modulationStep.fill (0.0f);
    // Only the odd lines sway; starting each at its own phase avoids a common beat.
    for (int j = 1; j < kNumLines; j += 2)
        modulationOffset[(size_t) j] = kModulationDepthSeconds * fs * std::sin ((float) j);
    modulationCountdown = 0;
}

void FdnReverb::setParameters (const Settings& newSettings) noexcept
{
    if (! dirty && newSettings.decaySeconds == settings.decaySeconds && newSettings.brightness == settings.brightness
        && newSettings.size == settings.size)
        return;
    settings = newSettings;
    dirty = false;

    const float scale = kMinSizeScale + (1.0f - kMinSizeScale) * std::clamp (settings.size, 0.0f, 1.0f);
    const float decaySamples = std::max (settings.decaySeconds, kMinDecaySeconds) * fs;
    const float coefficient = vael::cutoffCoefficient (kDarkCutoffHz + kCutoffRangeHz * std::clamp (settings.brightness, 0.0f, 1.0f), fs);
    for (int i = 0; i < kNumLines; ++i)
    {
        length[(size_t) i] = scale * baseLength[(size_t) i];
        // The loop gain that makes each pass through this line fall 60 dB per decay time.
        feedbackGain[(size_t) i] = std::pow (10.0f, -3.0f * length[(size_t) i] / decaySamples);
        damping[(size_t) i].coefficient = coefficient;
    }
}

void FdnReverb::updateModulation() noexcept
{
    // Targets one interval ahead; the offsets reach them linearly over the interval.
    const double ahead = modulationPhase + (double) kModulationInterval * vael::kPiDouble / (double) fs;
    const double depth = (double) (kModulationDepthSeconds * fs);
    for (int j = 1; j < kNumLines; j += 2)
    {
        const double target = depth * std::sin (ahead * (0.9 + 0.13 * j) + j);
        modulationStep[(size_t) j] = ((float) target - modulationOffset[(size_t) j]) * (1.0f / (float) kModulationInterval);
    }
}

void FdnReverb::process (float inLeft, float inRight, float& outLeft, float& outRight) noexcept
{
    const float dl = diffusers[0].process (inLeft, diffuserDelay[0]);
    const float dr = diffusers[1].process (inRight, diffuserDelay[1]);

    if (--modulationCountdown <= 0)
    {
        modulationCountdown = kModulationInterval;
        updateModulation();
    }

    std::array<float, kNumLines> t;
    for (int i = 0; i < kNumLines; ++i)
    {
        const auto& line = lines[(size_t) i];
        const float delay = std::max (length[(size_t) i] + modulationOffset[(size_t) i], 1.0f);
        t[(size_t) i] = line.readAt ((float) line.writeIndex - delay);
        modulationOffset[(size_t) i] += modulationStep[(size_t) i];
    }

    // Unnormalised fast Walsh-Hadamard transform (butterflies of distance 1, 2, 4), then the 1/√8 norm.
    // Written out on scalars: copying the freshly stored taps as a block stalls store forwarding.
    const float b0 = t[0] + t[1], b1 = t[0] - t[1], b2 = t[2] + t[3], b3 = t[2] - t[3];
    const float b4 = t[4] + t[5], b5 = t[4] - t[5], b6 = t[6] + t[7], b7 = t[6] - t[7];
    const float c0 = b0 + b2, c2 = b0 - b2, c1 = b1 + b3, c3 = b1 - b3;
    const float c4 = b4 + b6, c6 = b4 - b6, c5 = b5 + b7, c7 = b5 - b7;
    const float h[kNumLines] = { c0 + c4, c1 + c5, c2 + c6, c3 + c7, c0 - c4, c1 - c5, c2 - c6, c3 - c7 };

    for (int i = 0; i < kNumLines; ++i)
    {
        const float damped = damping[(size_t) i].lowPass (h[(size_t) i] * kHadamardNorm * feedbackGain[(size_t) i]);
        const float input = kInputGain * (i < kNumLines / 2 ? dl : dr);
        lines[(size_t) i].write (input + damped);
    }

    outLeft = kOutputGain * (t[0] - t[2] + t[4] - t[6] + 0.5f * t[1]);
    outRight = kOutputGain * (t[1] - t[3] + t[5] - t[7] + 0.5f * t[2]);

    modulationPhase += vael::kPiDouble / (double) fs;
}
