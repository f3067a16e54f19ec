// The massive stage's filters, detector, band exciter and stereo motion.
#include "MassiveStage.h"

#include <algorithm>
#include <cmath>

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

    for (auto& band : bands)
    {
        band.low1.setCutoff (150.0f, fs);
        band.low2.setCutoff (150.0f, fs);
        band.split.setCutoff (2500.0f, fs);
        setCutoffs (band.harmonicHighPass.data(), band.harmonicHighPass.size(), 100.0f, fs);
        band.harmonicLowPass.setCutoff (900.0f, fs);
        setCutoffs (band.airLowPass.data(), band.airLowPass.size(), 5000.0f, fs);
        setCutoffs (band.airHighPass.data(), band.airHighPass.size(), 5000.0f, fs);
        setCutoffs (band.airTopLowPass.data(), band.airTopLowPass.size(), 10000.0f, fs);
    }
    setCutoffs (highSmooth.data(), highSmooth.size(), 3000.0f, fs);
    reset();
}

void MassiveStage::rest() noexcept
{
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
    for (auto& band : bands)
        band.clear();
    clearStates (highSmooth.data(), highSmooth.size());
    motion = { 0.0f, 0.0f };
    motionTarget = { 0.0f, 0.0f };
    motionCountdown = 0;
}

void MassiveStage::setShape (float G) noexcept
{
    shape = G;
    bassLift = 0.25f * G;
    motionDepth = 0.85f * G;
    highLift = 1.0f + 0.5f * G;
}

void MassiveStage::BandChannel::clear() noexcept
{
    low1.state = low2.state = split.state = 0.0f;
    envLow = envHigh = 0.0f;
    clearStates (harmonicHighPass.data(), harmonicHighPass.size());
    harmonicLowPass.state = 0.0f;
    clearStates (airLowPass.data(), airLowPass.size());
    clearStates (airHighPass.data(), airHighPass.size());
    clearStates (airTopLowPass.data(), airTopLowPass.size());
}

float MassiveStage::BandChannel::process (float x, float G, float envelopeCoefficient) noexcept
{
    const float low = low2.lowPass (low1.lowPass (x));
    const float high = split.highPass (x);
    envLow += (std::abs (low) - envLow) * envelopeCoefficient;
    envHigh += (std::abs (high) - envHigh) * envelopeCoefficient;
    const float gLow = std::clamp (1.6f / (envLow + 1e-5f), 1.0f, 400.0f);
    const float gHigh = std::clamp (1.2f / (envHigh + 1e-5f), 1.0f, 400.0f);

    // Harmonics: the low band driven to a fixed level, rectified and bent, then brought back to its level.
    const float v = std::clamp (low * gLow, -3.0f, 3.0f);
    float h = (std::abs (v) + 0.15f * v * v * v) / gLow;
    for (auto& stage : harmonicHighPass)
        h = stage.highPass (h);
    const float harm = harmonicLowPass.lowPass (h);

    // Air: the rectified top of the high band, only as loud as the band itself.
    float a = airLowPass[1].lowPass (airLowPass[0].lowPass (high));
    a = 0.5f * std::abs (a) * std::min (gHigh * envHigh, 1.0f);
    for (auto& stage : airHighPass)
        a = stage.highPass (a);
    for (auto& stage : airTopLowPass)
        a = stage.lowPass (a);

    return x + G * kHarmonicGain * harm + G * 6.0f * kAirGain * a;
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

    float eL = bands[0].process (xL, shape, bandEnvelopeCoefficient);
    float eR = bands[1].process (xR, shape, bandEnvelopeCoefficient);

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
