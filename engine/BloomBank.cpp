// Building, tuning and running the in-key resonators, with their automatic gain, pick fades and chord noise.
#include "BloomBank.h"

#include "SignalMath.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

namespace
{
constexpr float kDcCutoffHz = 90.0f;
constexpr float kPickRiseSeconds = 0.03f;
constexpr float kPickFallSeconds = 0.5f;
constexpr float kGoldenAngle = 2.39996f; // neighbouring notes land far apart in the stereo field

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
    auto& r = resonators;
    r.y1.fill (0.0f);
    r.y2.fill (0.0f);
    r.x1.fill (0.0f);
    r.x2.fill (0.0f);
    r.energy.fill (0.0f);
    dcBlocker.state = excitationLevel = rawLevel = autoGain = 0.0f;
    tonal.reset();
    // Nothing rings any more: the gains may stand where they are going, and nothing is left to fade.
    gainGlideRemaining = 1;
    glideGains();
    clearFading();
}

void BloomBank::silenceLane (size_t i) noexcept
{
    // Zero coefficients, gains and state: the lane adds nothing.
    auto& r = resonators;
    r.note[i] = r.degree[i] = 0;
    r.a1[i] = r.a2[i] = r.b[i] = r.twoCos[i] = r.gain[i] = r.panLeft[i] = r.panRight[i] = 0.0f;
    r.y1[i] = r.y2[i] = r.x1[i] = r.x2[i] = r.energy[i] = r.pickGain[i] = 0.0f;
    fadeStep[i] = 0.0f;
}

void BloomBank::clearFading() noexcept
{
    for (auto i = (size_t) fadeBegin; i < (size_t) (fadeBegin + fadingCount); ++i)
        silenceLane (i);
    fadingCount = 0;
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
    const Resonators previousResonators = resonators;
    const auto previousFadeStep = fadeStep;
    const int32_t previous = rebuildPending ? 0 : count;
    const int32_t previousFadeBegin = fadeBegin;
    const int32_t previousFading = rebuildPending ? 0 : fadingCount;
    rebuildPending = false;
    count = 0;

    auto& r = resonators;
    const auto& old = previousResonators;
    // Where each note of the range stood before: in use, fading, or not there (-1).
    std::array<int32_t, kHighestNote - kLowestNote + 1> before;
    before.fill (-1);
    for (int32_t k = 0; k < previous; ++k)
        before[(size_t) (old.note[(size_t) k] - kLowestNote)] = k;
    for (int32_t k = previousFadeBegin; k < previousFadeBegin + previousFading; ++k)
        before[(size_t) (old.note[(size_t) k] - kLowestNote)] = k;
    std::array<bool, kHighestNote - kLowestNote + 1> kept {};

    for (int32_t note = kLowestNote; note <= kHighestNote && count < kMaxResonators; ++note)
    {
        const int32_t pc = ((note - root) % 12 + 12) % 12;
        int32_t degree = -1;
        for (int32_t j = 0; j < scale.count; ++j)
            if (scale.notes[(size_t) j] == pc)
                degree = j;
        if (degree < 0)
            continue;

        const auto i = (size_t) count;
        r.note[i] = note;
        r.degree[i] = degree;
        r.y1[i] = r.y2[i] = r.x1[i] = r.x2[i] = r.energy[i] = 0.0f;
        r.pickGain[i] = (classMask >> (note % 12)) & 1 ? 1.0f : 0.0f;
        // A key change keeps the ringing of the notes the two keys share; a note still fading from an
        // earlier change comes back from where its fade has got to, through the pick fade.
        if (const int32_t k = before[(size_t) (note - kLowestNote)]; k >= 0)
        {
            const auto o = (size_t) k;
            r.y1[i] = old.y1[o];
            r.y2[i] = old.y2[o];
            r.x1[i] = old.x1[o];
            r.x2[i] = old.x2[o];
            r.energy[i] = old.energy[o];
            r.pickGain[i] = old.pickGain[o];
            r.gain[i] = old.gain[o];
            r.panLeft[i] = old.panLeft[o];
            r.panRight[i] = old.panRight[o];
            kept[(size_t) (note - kLowestNote)] = true;
        }
        maskActive = maskActive || r.pickGain[i] != 1.0f;
        const float angle = (0.5f + 0.42f * std::sin ((float) count * kGoldenAngle)) * vael::kHalfPi;
        gainTarget.panLeft[i] = std::cos (angle);
        gainTarget.panRight[i] = std::sin (angle);
        count += 1;
    }

    // The unused lanes stay silent.
    for (auto i = (size_t) count; i < (size_t) kPaddedResonators; ++i)
        silenceLane (i);

    // The notes the new key drops ring out behind the ones in use, in vectors of their own.
    fadeBegin = (count + kLanes - 1) / kLanes * kLanes;
    fadingCount = 0;
    const float fadeSamples = std::max (kDropFadeSeconds * fs, 1.0f);
    for (int32_t k = 0; k < previous; ++k)
        if (! kept[(size_t) (old.note[(size_t) k] - kLowestNote)])
            keepFading (old, (size_t) k, old.pickGain[(size_t) k] / fadeSamples);
    for (int32_t k = previousFadeBegin; k < previousFadeBegin + previousFading; ++k)
        if (! kept[(size_t) (old.note[(size_t) k] - kLowestNote)])
            keepFading (old, (size_t) k, previousFadeStep[(size_t) k]);

    wantBuiltFor = -1;
    builtQ = -1.0f;
}

void BloomBank::keepFading (const Resonators& source, size_t from, float step) noexcept
{
    // Every note of the range is either in use or fading, so the lanes always suffice.
    const auto i = (size_t) (fadeBegin + fadingCount);
    if (source.pickGain[from] <= 0.0f || i >= (size_t) kPaddedResonators)
        return;
    auto& r = resonators;
    r.note[i] = source.note[from];
    r.degree[i] = source.degree[from];
    r.a1[i] = source.a1[from];
    r.a2[i] = source.a2[from];
    r.b[i] = source.b[from];
    r.twoCos[i] = source.twoCos[from];
    r.gain[i] = source.gain[from];
    r.panLeft[i] = source.panLeft[from];
    r.panRight[i] = source.panRight[from];
    r.y1[i] = source.y1[from];
    r.y2[i] = source.y2[from];
    r.x1[i] = source.x1[from];
    r.x2[i] = source.x2[from];
    r.energy[i] = source.energy[from];
    r.pickGain[i] = source.pickGain[from];
    fadeStep[i] = step;
    fadingCount += 1;
}

void BloomBank::redesign() noexcept
{
    // "bloom" lifts the bottom of the range, "glitter" the top.
    const float low = 0.35f + 0.65f * builtBloom;
    const float slope = (0.25f + 0.95f * builtGlitter) - low;
    auto& res = resonators;
    for (auto i = (size_t) 0; i < (size_t) count; ++i)
    {
        const float f = 440.0f * std::exp2 ((float) (res.note[i] - 69) / 12.0f);
        const float r = std::exp (-vael::kPi * f / (builtQ * fs));
        const float w = vael::kTwoPi * f / fs;
        const float cosW = std::cos (w);
        res.a1[i] = 2.0f * r * cosW;
        res.twoCos[i] = 2.0f * cosW;
        res.a2[i] = -r * r;
        res.b[i] = 0.5f * (1.0f - r * r);
        gainTarget.gain[i] = low + slope * (float) (res.note[i] - kLowestNote) / 48.0f;
    }
    startGainGlide();
}

void BloomBank::startGainGlide() noexcept
{
    // A ringing resonator glides to its new gains (a new key may also move it in the stereo field); a silent
    // one takes them at once.
    auto& r = resonators;
    const auto glideSamples = std::max ((int32_t) (kGainGlideSeconds * fs), 1);
    bool moving = false;
    for (auto i = (size_t) 0; i < (size_t) count; ++i)
    {
        if (r.y1[i] == 0.0f && r.y2[i] == 0.0f)
        {
            r.gain[i] = gainTarget.gain[i];
            r.panLeft[i] = gainTarget.panLeft[i];
            r.panRight[i] = gainTarget.panRight[i];
        }
        gainStep.gain[i] = (gainTarget.gain[i] - r.gain[i]) / (float) glideSamples;
        gainStep.panLeft[i] = (gainTarget.panLeft[i] - r.panLeft[i]) / (float) glideSamples;
        gainStep.panRight[i] = (gainTarget.panRight[i] - r.panRight[i]) / (float) glideSamples;
        moving = moving || r.gain[i] != gainTarget.gain[i] || r.panLeft[i] != gainTarget.panLeft[i]
                 || r.panRight[i] != gainTarget.panRight[i];
    }
    gainGlideRemaining = moving ? glideSamples : 0;
}

void BloomBank::glideGains() noexcept
{
    auto& r = resonators;
    const auto n = (size_t) count;
    if (--gainGlideRemaining == 0)
    {
        std::copy_n (gainTarget.gain.begin(), n, r.gain.begin());
        std::copy_n (gainTarget.panLeft.begin(), n, r.panLeft.begin());
        std::copy_n (gainTarget.panRight.begin(), n, r.panRight.begin());
        return;
    }
    for (size_t i = 0; i < n; ++i)
    {
        r.gain[i] += gainStep.gain[i];
        r.panLeft[i] += gainStep.panLeft[i];
        r.panRight[i] += gainStep.panRight[i];
    }
}

void BloomBank::stepPickGains() noexcept
{
    if (classMask != wantBuiltFor)
    {
        wantBuiltFor = classMask;
        for (auto i = (size_t) 0; i < (size_t) count; ++i)
            want[i] = (classMask >> (resonators.note[i] % 12)) & 1 ? 1.0f : 0.0f;
    }
    maskActive = false;
    auto& pickGain = resonators.pickGain;
    for (auto i = (size_t) 0; i < (size_t) count; ++i)
    {
        pickGain[i] += (want[i] - pickGain[i]) * (want[i] > pickGain[i] ? pickRise : pickFall);
        if (want[i] == 1.0f && pickGain[i] > 0.9999f)
            pickGain[i] = 1.0f;
        maskActive = maskActive || pickGain[i] != 1.0f;
    }
}

namespace
{
// One sample of every resonator, four at a time in SSE lanes (every x86-64 has them). While frozen the
// damping is lifted too, so the ringing holds its amplitude. Each lane sums its own pans; the four sums
// are added at the end.
template <bool frozen, bool masked>
void runLanes (BloomBank::Resonators& r, size_t first, size_t last, float e, float n, float& left, float& right) noexcept
{
    static_assert (BloomBank::kLanes == 4, "one SSE register holds four resonators");
    const __m128 excitation = _mm_set1_ps (e);
    const __m128 noisy = _mm_set1_ps (n + e);
    const __m128 energyStep = _mm_set1_ps (kEnergyStep);
    __m128 sumLeft = _mm_setzero_ps(), sumRight = _mm_setzero_ps();
    for (size_t j = first; j < last; j += 4)
    {
        const __m128 pickGain = _mm_load_ps (&r.pickGain[j]);
        const __m128 input = masked ? _mm_mul_ps (noisy, pickGain) : excitation;
        const __m128 y1 = _mm_load_ps (&r.y1[j]);
        const __m128 y2 = _mm_load_ps (&r.y2[j]);
        const __m128 x1 = _mm_load_ps (&r.x1[j]);
        __m128 y;
        if (frozen)
        {
            y = _mm_sub_ps (_mm_mul_ps (_mm_load_ps (&r.twoCos[j]), y1), y2);
        }
        else
        {
            const __m128 x2 = _mm_load_ps (&r.x2[j]);
            y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (input, x2), _mm_load_ps (&r.b[j])),
                                        _mm_mul_ps (_mm_load_ps (&r.a1[j]), y1)),
                            _mm_mul_ps (_mm_load_ps (&r.a2[j]), y2));
        }
        _mm_store_ps (&r.x2[j], x1);
        _mm_store_ps (&r.x1[j], input);
        _mm_store_ps (&r.y2[j], y1);
        _mm_store_ps (&r.y1[j], y);
        __m128 out = _mm_mul_ps (y, _mm_load_ps (&r.gain[j]));
        if (masked)
            out = _mm_mul_ps (out, pickGain);
        const __m128 energy = _mm_load_ps (&r.energy[j]);
        _mm_store_ps (&r.energy[j], _mm_add_ps (energy, _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (out, out), energy), energyStep)));
        sumLeft = _mm_add_ps (sumLeft, _mm_mul_ps (out, _mm_load_ps (&r.panLeft[j])));
        sumRight = _mm_add_ps (sumRight, _mm_mul_ps (out, _mm_load_ps (&r.panRight[j])));
    }
    alignas (16) float l[4], rr[4];
    _mm_store_ps (l, sumLeft);
    _mm_store_ps (rr, sumRight);
    left = (l[0] + l[1]) + (l[2] + l[3]);
    right = (rr[0] + rr[1]) + (rr[2] + rr[3]);
}
} // namespace

void BloomBank::runResonators (float e, float n, float& left, float& right) noexcept
{
    const auto lanes = (size_t) ((count + kLanes - 1) / kLanes * kLanes);
    if (frozen)
        (maskActive ? runLanes<true, true> : runLanes<true, false>) (resonators, 0, lanes, e, n, left, right);
    else
        (maskActive ? runLanes<false, true> : runLanes<false, false>) (resonators, 0, lanes, e, n, left, right);
}

void BloomBank::fadeDropped (float& left, float& right) noexcept
{
    // A dropped note hears no more input; its pick gain carries the fade.
    const auto first = (size_t) fadeBegin, end = (size_t) (fadeBegin + fadingCount);
    bool sounding = false;
    for (size_t i = first; i < end; ++i)
    {
        resonators.pickGain[i] = std::max (resonators.pickGain[i] - fadeStep[i], 0.0f);
        sounding = sounding || resonators.pickGain[i] > 0.0f;
    }
    const size_t last = first + (size_t) ((fadingCount + kLanes - 1) / kLanes * kLanes);
    float fadingLeft = 0.0f, fadingRight = 0.0f;
    (frozen ? runLanes<true, true> : runLanes<false, true>) (resonators, first, last, 0.0f, 0.0f, fadingLeft, fadingRight);
    left += fadingLeft;
    right += fadingRight;
    if (! sounding)
        clearFading();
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

    if (gainGlideRemaining > 0)
        glideGains();
    runResonators (e, n, left, right);
    if (fadingCount > 0)
        fadeDropped (left, right);
}

int32_t BloomBank::loudestNote() const noexcept
{
    int32_t note = -1;
    float best = 1e-7f; // a silent bank names no note; ties keep the lower resonator
    for (auto i = (size_t) 0; i < (size_t) count; ++i)
        if (resonators.energy[i] > best)
        {
            best = resonators.energy[i];
            note = resonators.note[i];
        }
    return note;
}
