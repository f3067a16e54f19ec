// The massive stage's filters, detector, band exciter and stereo motion.
#include "MassiveStage.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace
{
constexpr float kCompressorThresholdDb = 26.0f; // the level above −26 dBFS
constexpr float kKneeDb = 3.0f; // half of the 6 dB soft knee
constexpr float kMotionMinSeconds = 0.04f, kMotionRangeSeconds = 0.1f;

void setCutoffs (OnePole* filters, size_t count, float cutoffHz, float fs) noexcept
{
    for (size_t i = 0; i < count; ++i)
        filters[i].setCutoff (cutoffHz, fs);
}

void clearStates (OnePole* filters, size_t count) noexcept
{
    for (size_t i = 0; i < count; ++i)
        filters[i].state = 0.0f;
}
} // namespace

void MassiveStage::prepare (float sampleRate) noexcept
{
    fs = sampleRate;
    sideLow.setCutoff (150.0f, fs);
    midLow.setCutoff (160.0f, fs);
    setCutoffs (exciterLowPass.data(), exciterLowPass.size(), 5000.0f, fs);

    attackCoefficient = vael::timeCoefficient (0.03f, fs);
    releaseCoefficient = vael::timeCoefficient (0.25f, fs);
    bandEnvelopeCoefficient = vael::timeCoefficient (0.05f, fs);
    motionCoefficient = vael::timeCoefficient (0.02f, fs);

    bands.prepare (fs);
    setCutoffs (highSmooth.data(), highSmooth.size(), 3000.0f, fs);
    reset();
}

void MassiveStage::rest() noexcept
{
    // Nothing passes the stage at rest: the shape may stand where it is going.
    if (shapeGlide.gliding())
    {
        shapeGlide.land();
        applyShape (shapeGlide.value);
    }
    sideLow.state = midLow.state = 0.0f;
    clearStates (exciterLowPass.data(), exciterLowPass.size());
    envelope = 0.0f;
    gainReduction = 0.0f;
    gainStep = 0.0f;
    countdown = 0;
    gain = 1.0f;
}

void MassiveStage::reset() noexcept
{
    rest();
    bands.clear();
    clearStates (highSmooth.data(), highSmooth.size());
    motion = { 0.0f, 0.0f };
    motionTarget = { 0.0f, 0.0f };
    motionCountdown = 0;
    shapeGlide.settle();
}

void MassiveStage::setShape (float G) noexcept
{
    if (G == shapeGlide.target && ! shapeGlide.jumpNext)
        return;
    shapeGlide.setTarget (G, (int32_t) (kShapeGlideSeconds * fs));
    if (! shapeGlide.gliding())
        applyShape (G);
}

void MassiveStage::applyShape (float G) noexcept
{
    shape = G;
    bassLift = 0.25f * G;
    motionDepth = 0.85f * G;
    highLift = 1.0f + 0.5f * G;
}



void MassiveStage::BandLanes::prepare (float fs) noexcept
{
    // Lanes 0 and 1 (the harmonic paths) and 2 and 3 (the air paths) of one stage, left and right alike.
    const auto pair = [fs] (float lowHz, float highHz) {
        const float low = vael::cutoffCoefficient (lowHz, fs), high = vael::cutoffCoefficient (highHz, fs);
        return Lanes { low, low, high, high };
    };
    // A zero coefficient keeps the lanes a stage does not use at rest.
    const auto airOnly = [fs] (float hz) {
        const float c = vael::cutoffCoefficient (hz, fs);
        return Lanes { 0.0f, 0.0f, c, c };
    };
    splitCoefficient = pair (150.0f, 2500.0f);
    bandCoefficient = pair (150.0f, 5000.0f);
    airLowCoefficient = airOnly (5000.0f);
    for (auto& coefficient : highPassCoefficient)
        coefficient = pair (100.0f, 5000.0f);
    outLowCoefficient = pair (900.0f, 10000.0f);
    topLowCoefficient = airOnly (10000.0f);
    clear();
}

void MassiveStage::BandLanes::clear() noexcept
{
    splitState = bandState = airLowState = envelope = outLowState = topLowState = Lanes {};
    for (auto& state : highPassState)
        state = Lanes {};
}

namespace
{
// One one-pole low-pass step on four lanes; the same operations, in the same order, as OnePole::lowPass.
inline __m128 lowPassLanes (float* state, const float* coefficient, __m128 x) noexcept
{
    __m128 s = _mm_load_ps (state);
    s = _mm_add_ps (s, _mm_mul_ps (_mm_sub_ps (x, s), _mm_load_ps (coefficient)));
    _mm_store_ps (state, s);
    return s;
}

inline __m128 absLanes (__m128 x) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), x); }

// std::clamp (x, lo, hi) lane by lane, a NaN passing through as it does there.
inline __m128 clampLanes (__m128 x, __m128 lo, __m128 hi) noexcept { return _mm_min_ps (hi, _mm_max_ps (lo, x)); }

// Lanes 0 and 1 of a, lanes 2 and 3 of b.
inline __m128 lowOfHighOf (__m128 a, __m128 b) noexcept { return _mm_shuffle_ps (a, b, _MM_SHUFFLE (3, 2, 1, 0)); }
} // namespace

void MassiveStage::BandLanes::process (float& left, float& right, float G, float envelopeCoefficient) noexcept
{
    const __m128 x = _mm_setr_ps (left, right, left, right);

    // The low band (two 150 Hz low-passes) beside the high band (above the 2500 Hz split).
    const __m128 split = lowPassLanes (splitState.data(), splitCoefficient.data(), x);
    const __m128 firstLow = lowOfHighOf (split, _mm_sub_ps (x, split));
    const __m128 second = lowPassLanes (bandState.data(), bandCoefficient.data(), firstLow);
    const __m128 band = lowOfHighOf (second, firstLow); // low left, right, high left, right

    __m128 env = _mm_load_ps (envelope.data());
    env = _mm_add_ps (env, _mm_mul_ps (_mm_sub_ps (absLanes (band), env), _mm_set1_ps (envelopeCoefficient)));
    _mm_store_ps (envelope.data(), env);
    const __m128 bandGain = clampLanes (_mm_div_ps (_mm_setr_ps (1.6f, 1.6f, 1.2f, 1.2f), _mm_add_ps (env, _mm_set1_ps (1e-5f))),
                                        _mm_set1_ps (1.0f), _mm_set1_ps (400.0f));

    // Harmonics: the low band driven to a fixed level, rectified and bent, then brought back to its level.
    const __m128 v = clampLanes (_mm_mul_ps (band, bandGain), _mm_set1_ps (-3.0f), _mm_set1_ps (3.0f));
    const __m128 bent = _mm_mul_ps (_mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.15f), v), v), v);
    const __m128 harmonics = _mm_div_ps (_mm_add_ps (absLanes (v), bent), bandGain);

    // Air: the rectified top of the high band, only as loud as the band itself.
    const __m128 airLow = lowPassLanes (airLowState.data(), airLowCoefficient.data(), second);
    const __m128 air = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (0.5f), absLanes (airLow)),
                                   _mm_min_ps (_mm_set1_ps (1.0f), _mm_mul_ps (bandGain, env)));

    __m128 y = lowOfHighOf (harmonics, air);
    for (int i = 0; i < kHighPasses; ++i)
        y = _mm_sub_ps (y, lowPassLanes (highPassState[(size_t) i].data(), highPassCoefficient[(size_t) i].data(), y));
    const __m128 outLow = lowPassLanes (outLowState.data(), outLowCoefficient.data(), y);
    const __m128 topLow = lowPassLanes (topLowState.data(), topLowCoefficient.data(), outLow);

    const float harmonicScale = G * kHarmonicGain, airScale = G * 6.0f * kAirGain;
    const __m128 added = _mm_mul_ps (lowOfHighOf (outLow, topLow), _mm_setr_ps (harmonicScale, harmonicScale, airScale, airScale));
    const __m128 e = _mm_add_ps (_mm_add_ps (x, added), _mm_movehl_ps (added, added));
    left = _mm_cvtss_f32 (e);
    right = _mm_cvtss_f32 (_mm_shuffle_ps (e, e, _MM_SHUFFLE (1, 1, 1, 1)));
}

void MassiveStage::compress (float& left, float& right, float Y) noexcept
{
    const float peak = std::max (std::abs (left), std::abs (right));
    envelope += (peak - envelope) * (peak > envelope ? attackCoefficient : releaseCoefficient);
    if (--countdown <= 0)
    {
        countdown = kDetectorInterval;
        const float X = 20.0f * std::log10 (envelope + 1e-9f) + kCompressorThresholdDb;
        const float r = 1.0f - 1.0f / (1.0f + 3.0f * Y);
        if (X <= -kKneeDb)
            gainReduction = 0.0f;
        else if (X >= kKneeDb)
            gainReduction = r * X;
        else
            gainReduction = r * (X + kKneeDb) * (X + kKneeDb) / (4.0f * kKneeDb);
        const float targetGain = std::pow (10.0f, (kMakeUpDb * Y - gainReduction) / 20.0f);
        gainStep = (targetGain - gain) / (float) kDetectorInterval;
    }
    gain += gainStep;
    left *= gain;
    right *= gain;
}

void MassiveStage::process (float& left, float& right, float Y) noexcept
{
    if (shapeGlide.gliding())
        applyShape (shapeGlide.next());

    // Mid/side: the side widened above 150 Hz and narrowed below, the mid lifted below 160 Hz.
    const float M = 0.5f * (left + right);
    const float S = 0.5f * (left - right);
    const float sideLowPart = sideLow.lowPass (S);
    const float sideHigh = S - sideLowPart;
    const float midLowPart = midLow.lowPass (M);
    const float sidePrime = (1.0f + 0.9f * Y) * sideHigh + (1.0f - 0.5f * Y) * sideLowPart;
    const float midPrime = M + midLowPart * (0.5f * Y + bassLift);
    float xL = midPrime + sidePrime;
    float xR = midPrime - sidePrime;

    xL += 0.26f * Y * exciterLowPass[0].highPass (xL);
    xR += 0.26f * Y * exciterLowPass[1].highPass (xR);

    compress (xL, xR, Y);

    if (shape <= 0.0f)
    {
        left = xL;
        right = xR;
        return;
    }

    float eL = xL, eR = xR;
    bands.process (eL, eR, shape, bandEnvelopeCoefficient);

    if (--motionCountdown <= 0)
    {
        const float u1 = vael::nextRandom (motionRandom);
        const float u2 = vael::nextRandom (motionRandom);
        const float u3 = vael::nextRandom (motionRandom);
        motionTarget = { 2.0f * u1 - 1.0f, 2.0f * u2 - 1.0f };
        motionCountdown = (int32_t) ((kMotionMinSeconds + kMotionRangeSeconds * u3) * fs);
    }
    motion[0] += (motionTarget[0] - motion[0]) * motionCoefficient;
    motion[1] += (motionTarget[1] - motion[1]) * motionCoefficient;

    // The highs above 3 kHz swing between the channels, breathe in level and are lifted.
    const float sL = highSmooth[0].lowPass (eL);
    const float sR = highSmooth[1].lowPass (eR);
    const float p = motionDepth * motion[0];
    const float w = (1.0f + motionDepth * 0.6f * motion[1]) * highLift;
    eL += (eL - sL) * ((1.0f - p) * w - 1.0f);
    eR += (eR - sR) * ((1.0f + p) * w - 1.0f);
    left = eL;
    right = eR;
}
