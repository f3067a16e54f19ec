// The feedback-delay-network reverb's sizing, settings and per-sample loop.
#include "FdnReverb.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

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
    phaseStep = vael::kPiDouble / (double) fs;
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
    dampingState.fill (0.0f);
    startModulation();
    // Silence has no taps to slide: the lengths go straight to where the settings put them.
    length = lengthTarget;
    glideRemaining = 0;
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
    const bool first = dirty;
    dirty = false;

    const float scale = kMinSizeScale + (1.0f - kMinSizeScale) * std::clamp (settings.size, 0.0f, 1.0f);
    const float decaySamples = std::max (settings.decaySeconds, kMinDecaySeconds) * fs;
    const float coefficient = vael::cutoffCoefficient (kDarkCutoffHz + kCutoffRangeHz * std::clamp (settings.brightness, 0.0f, 1.0f), fs);
    const auto glideSamples = std::max ((int32_t) (kLengthGlideSeconds * fs), 1);
    bool lengthsMove = false;
    for (int i = 0; i < kNumLines; ++i)
    {
        const auto line = (size_t) i;
        lengthTarget[line] = scale * baseLength[line];
        lengthStep[line] = (lengthTarget[line] - length[line]) / (float) glideSamples;
        lengthsMove = lengthsMove || lengthTarget[line] != length[line];
        // The loop gain that makes each pass through this line fall 60 dB per decay time.
        feedbackGain[line] = std::pow (10.0f, -3.0f * lengthTarget[line] / decaySamples);
        dampingCoefficient[line] = coefficient;
    }
    if (first)
        length = lengthTarget;
    glideRemaining = first || ! lengthsMove ? 0 : glideSamples;
}

void FdnReverb::glideLengths() noexcept
{
    if (--glideRemaining == 0)
    {
        length = lengthTarget;
        return;
    }
    for (size_t first = 0; first < (size_t) kNumLines; first += 4)
        _mm_store_ps (&length[first], _mm_add_ps (_mm_load_ps (&length[first]), _mm_load_ps (&lengthStep[first])));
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
    if (glideRemaining > 0)
        glideLengths();

    // Lines 0..3 in the low register, 4..7 in the high one.
    const auto& l = lines;
    const __m128i writeLow = _mm_setr_epi32 (l[0].writeIndex, l[1].writeIndex, l[2].writeIndex, l[3].writeIndex);
    const __m128i writeHigh = _mm_setr_epi32 (l[4].writeIndex, l[5].writeIndex, l[6].writeIndex, l[7].writeIndex);
    const __m128i maskLow = _mm_setr_epi32 (l[0].mask, l[1].mask, l[2].mask, l[3].mask);
    const __m128i maskHigh = _mm_setr_epi32 (l[4].mask, l[5].mask, l[6].mask, l[7].mask);

    // Taps: p = writeIndex - max(length + offset, 1), read at floor(p) with the fraction p - floor(p).
    alignas (16) int32_t below[kNumLines], above[kNumLines];
    __m128 fraction[2];
    for (int half = 0; half < 2; ++half)
    {
        const size_t first = (size_t) (4 * half);
        const __m128 delay = _mm_max_ps (_mm_add_ps (_mm_load_ps (&length[first]), _mm_load_ps (&modulationOffset[first])),
                                         _mm_set1_ps (1.0f));
        const __m128 p = _mm_sub_ps (_mm_cvtepi32_ps (half == 0 ? writeLow : writeHigh), delay);
        // floor on SSE2: truncate, then step down where truncation went up (negative p).
        const __m128i truncated = _mm_cvttps_epi32 (p);
        const __m128 truncatedFloat = _mm_cvtepi32_ps (truncated);
        const __m128 wentUp = _mm_cmpgt_ps (truncatedFloat, p);
        const __m128i k = _mm_add_epi32 (truncated, _mm_castps_si128 (wentUp));
        const __m128 kFloat = _mm_sub_ps (truncatedFloat, _mm_and_ps (wentUp, _mm_set1_ps (1.0f)));
        fraction[half] = _mm_sub_ps (p, kFloat);
        const __m128i lineMask = half == 0 ? maskLow : maskHigh;
        _mm_store_si128 (reinterpret_cast<__m128i*> (below + first), _mm_and_si128 (k, lineMask));
        _mm_store_si128 (reinterpret_cast<__m128i*> (above + first), _mm_and_si128 (_mm_add_epi32 (k, _mm_set1_epi32 (1)), lineMask));
        _mm_store_ps (&modulationOffset[first], _mm_add_ps (_mm_load_ps (&modulationOffset[first]), _mm_load_ps (&modulationStep[first])));
    }
    alignas (16) float a[kNumLines], b[kNumLines];
    for (size_t i = 0; i < (size_t) kNumLines; ++i)
    {
        a[i] = l[i].data[(size_t) below[i]];
        b[i] = l[i].data[(size_t) above[i]];
    }
    const __m128 aLow = _mm_load_ps (a), aHigh = _mm_load_ps (a + 4);
    const __m128 tLow = _mm_add_ps (aLow, _mm_mul_ps (_mm_sub_ps (_mm_load_ps (b), aLow), fraction[0]));
    const __m128 tHigh = _mm_add_ps (aHigh, _mm_mul_ps (_mm_sub_ps (_mm_load_ps (b + 4), aHigh), fraction[1]));

    // Unnormalised fast Walsh-Hadamard transform: butterflies (x, y) -> (x + y, x - y) of distance 1 and 2
    // inside each register (x - y as x plus y with its sign flipped, which is exact), then 4 across them.
    const __m128 flipOdd = _mm_castsi128_ps (_mm_setr_epi32 (0, (int32_t) 0x80000000, 0, (int32_t) 0x80000000));
    const __m128 flipHigh = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, (int32_t) 0x80000000, (int32_t) 0x80000000));
    auto butterflies = [&] (__m128 v) {
        v = _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)), _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1)), flipOdd));
        return _mm_add_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 0, 1, 0)), _mm_xor_ps (_mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 2, 3, 2)), flipHigh));
    };
    const __m128 cLow = butterflies (tLow), cHigh = butterflies (tHigh);
    const __m128 h[2] = { _mm_add_ps (cLow, cHigh), _mm_sub_ps (cLow, cHigh) };

    // Feedback through each line's gain and damping, plus the diffused input: left into 0..3, right into 4..7.
    alignas (16) float w[kNumLines];
    const __m128 norm = _mm_set1_ps (kHadamardNorm);
    for (int half = 0; half < 2; ++half)
    {
        const size_t first = (size_t) (4 * half);
        const __m128 target = _mm_mul_ps (_mm_mul_ps (h[half], norm), _mm_load_ps (&feedbackGain[first]));
        const __m128 state = _mm_load_ps (&dampingState[first]);
        const __m128 damped = _mm_add_ps (state, _mm_mul_ps (_mm_sub_ps (target, state), _mm_load_ps (&dampingCoefficient[first])));
        _mm_store_ps (&dampingState[first], damped);
        _mm_store_ps (w + first, _mm_add_ps (_mm_set1_ps (kInputGain * (half == 0 ? dl : dr)), damped));
    }
    for (size_t i = 0; i < (size_t) kNumLines; ++i)
        lines[i].write (w[i]);

    alignas (16) float t[kNumLines];
    _mm_store_ps (t, tLow);
    _mm_store_ps (t + 4, tHigh);
    outLeft = kOutputGain * (t[0] - t[2] + t[4] - t[6] + 0.5f * t[1]);
    outRight = kOutputGain * (t[1] - t[3] + t[5] - t[7] + 0.5f * t[2]);

    modulationPhase += phaseStep;
}
