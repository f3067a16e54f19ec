// Building, tuning and running the in-key resonators, with their automatic gain, pick fades and chord noise.
#include "BloomBank.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kDcCutoffHz = 90.0f;
constexpr float kPickRiseSeconds = 0.03f;
constexpr float kPickFallSeconds = 0.5f;
constexpr float kGoldenAngle = 2.39996f; // neighbouring notes land far apart in the stereo field
constexpr float kHalfPi = 1.57079632679489661923f;
constexpr float kPi = 3.14159265358979323846f;

constexpr float kCrossfadeStep = 0.0005f;
constexpr float kFollowUp = 0.02f;
constexpr float kFollowDown = 0.0003f;
// The excitation is brought toward this level, with at most kMaxAutoGain, and gated below kGateLevel.
constexpr float kTargetLevel = 0.08f;
constexpr float kMaxAutoGain = 6.0f;
constexpr float kGateLevel = 0.0005f;
constexpr float kAutoGainStep = 0.001f;
constexpr float kNoiseStep = 0.0005f;
constexpr float kNoiseFloor = 0.0001f;
constexpr float kNoiseDepth = 0.3f;
constexpr float kEnergyStep = 0.0005f;

bool sameScale (const ScaleNotes& a, const ScaleNotes& b) noexcept
{
    return a.count == b.count && a.notes == b.notes;
}
} // namespace

void BloomBank::prepare (float sampleRate)
{
    fs = sampleRate;
    dcBlocker.setCutoff (kDcCutoffHz, fs);
    pickRise = vael::timeCoefficient (kPickRiseSeconds, fs);
    pickFall = vael::timeCoefficient (kPickFallSeconds, fs);
    tonal.prepare (fs);
    // The coefficients depend on the rate.
    builtQ = -1.0f;
    reset();
}

void BloomBank::reset() noexcept
{
    for (auto& r : resonators)
        r.y1 = r.y2 = r.x1 = r.x2 = r.energy = 0.0f;
    dcBlocker.state = excitationLevel = rawLevel = autoGain = 0.0f;
    tonal.reset();
}

void BloomBank::setNotes (int32_t root, const ScaleNotes& scale, float q, float glitter, float bloom) noexcept
{
    if (rebuildPending || root != builtRoot || ! sameScale (scale, builtScale))
        rebuild (root, scale);

    if (std::abs (q - builtQ) > 0.5f || std::abs (glitter - builtGlitter) > 0.005f || std::abs (bloom - builtBloom) > 0.005f)
    {
        builtQ = q;
        builtGlitter = glitter;
        builtBloom = bloom;
        redesign();
    }
}

void BloomBank::rebuild (int32_t root, const ScaleNotes& scale) noexcept
{
    builtRoot = root;
    builtScale = scale;
    const auto previousResonators = resonators;
    const int32_t previous = rebuildPending ? 0 : count;
    rebuildPending = false;
    count = 0;

    for (int32_t note = kLowestNote; note <= kHighestNote && count < kMaxResonators; ++note)
    {
        const int32_t pc = ((note - root) % 12 + 12) % 12;
        int32_t degree = -1;
        for (int32_t j = 0; j < scale.count; ++j)
            if (scale.notes[(size_t) j] == pc)
                degree = j;
        if (degree < 0)
            continue;

        Resonator& r = resonators[(size_t) count];
        r.note = note;
        r.degree = degree;
        r.y1 = r.y2 = r.x1 = r.x2 = r.energy = 0.0f;
        r.pickGain = (classMask >> (note % 12)) & 1 ? 1.0f : 0.0f;
        // A key change keeps the ringing of the notes the two keys share.
        for (int32_t k = 0; k < previous; ++k)
        {
            const Resonator& old = previousResonators[(size_t) k];
            if (old.note == note)
            {
                r.y1 = old.y1;
                r.y2 = old.y2;
                r.x1 = old.x1;
                r.x2 = old.x2;
                r.energy = old.energy;
                r.pickGain = old.pickGain;
                break;
            }
        }
        maskActive = maskActive || r.pickGain != 1.0f;
        const float angle = (0.5f + 0.42f * std::sin ((float) count * kGoldenAngle)) * kHalfPi;
        r.panLeft = std::cos (angle);
        r.panRight = std::sin (angle);
        count += 1;
    }
    builtQ = -1.0f;
}

void BloomBank::redesign() noexcept
{
    // "bloom" lifts the bottom of the range, "glitter" the top.
    const float low = 0.35f + 0.65f * builtBloom;
    const float slope = (0.25f + 0.95f * builtGlitter) - low;
    for (int32_t i = 0; i < count; ++i)
    {
        Resonator& res = resonators[(size_t) i];
        const float f = 440.0f * std::exp2 ((float) (res.note - 69) / 12.0f);
        const float r = std::exp (-kPi * f / (builtQ * fs));
        const float w = vael::kTwoPi * f / fs;
        const float cosW = std::cos (w);
        res.a1 = 2.0f * r * cosW;
        res.twoCos = 2.0f * cosW;
        res.a2 = -r * r;
        res.b = 0.5f * (1.0f - r * r);
        res.gain = low + slope * (float) (res.note - kLowestNote) / 48.0f;
    }
}

void BloomBank::stepPickGains() noexcept
{
    maskActive = false;
    for (int32_t i = 0; i < count; ++i)
    {
        Resonator& r = resonators[(size_t) i];
        const float want = (classMask >> (r.note % 12)) & 1 ? 1.0f : 0.0f;
        r.pickGain += (want - r.pickGain) * (want > r.pickGain ? pickRise : pickFall);
        if (want == 1.0f && r.pickGain > 0.9999f)
            r.pickGain = 1.0f;
        maskActive = maskActive || r.pickGain != 1.0f;
    }
}

void BloomBank::process (float x, float& left, float& right) noexcept
{
    // The high-pass output is taken against the state before this sample's update.
    const float xh = x - dcBlocker.state;
    dcBlocker.lowPass (x);

    const float a = tonal.process (xh);
    crossfade += (crossfadeTarget - crossfade) * kCrossfadeStep;
    float e = a + crossfade * (xh - a);

    vael::followLevel (excitationLevel, e, kFollowUp, kFollowDown);
    vael::followLevel (rawLevel, xh, kFollowUp, kFollowDown);
    const float level = std::max (0.25f * rawLevel, excitationLevel);
    const float target = level > kGateLevel ? std::min (kTargetLevel / level, kMaxAutoGain) : 0.0f;
    autoGain += (target - autoGain) * kAutoGainStep;

    e = frozen ? 0.0f : e * autoGain;

    noiseLevel += (noiseTarget - noiseLevel) * kNoiseStep;
    float n = 0.0f;
    if (noiseLevel > kNoiseFloor && ! frozen)
    {
        noiseSeed = noiseSeed * 1664525u + 1013904223u;
        n = (float) (int32_t) noiseSeed * (1.0f / 2147483648.0f) * kNoiseDepth * noiseLevel
            * std::min (12.0f * autoGain * excitationLevel, 1.0f);
    }

    if (classMask != 0xFFF || maskActive)
        stepPickGains();

    left = right = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        Resonator& r = resonators[(size_t) i];
        const float input = maskActive ? (n + e) * r.pickGain : e;
        // While frozen the damping is lifted too, so the ringing holds its amplitude.
        const float y = frozen ? r.twoCos * r.y1 - r.y2 : (input - r.x2) * r.b + r.a1 * r.y1 + r.a2 * r.y2;
        r.x2 = r.x1;
        r.x1 = input;
        r.y2 = r.y1;
        r.y1 = y;
        float out = y * r.gain;
        if (maskActive)
            out *= r.pickGain;
        r.energy += (out * out - r.energy) * kEnergyStep;
        left += out * r.panLeft;
        right += out * r.panRight;
    }
}

int32_t BloomBank::loudestNote() const noexcept
{
    int32_t note = -1;
    float best = 1e-7f; // a silent bank names no note; ties keep the lower resonator
    for (int32_t i = 0; i < count; ++i)
        if (resonators[(size_t) i].energy > best)
        {
            best = resonators[(size_t) i].energy;
            note = resonators[(size_t) i].note;
        }
    return note;
}
