// The shimmer moon's settings and per-sample road: high-pass, octave up, reverb with octave feedback, pan.
#include "ShimmerMoon.h"

#include "MoonRules.h"
#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kBeatsPerTurn = 96.0f;
constexpr int kClimbHeight = 2;
constexpr float kClimbFeedback = 0.55f;
const FdnReverb::Settings kReverbSettings { 7.0f, 0.85f, 0.9f };
} // namespace

void ShimmerMoon::prepare (float sampleRate)
{
    rate = sampleRate;
    lastAmount = -1.0f;
    lastHeight = -1;
    for (auto& shifter : shifters)
        shifter.prepare (kWindowSeconds * rate);
    reverb.prepare (rate);
    reverb.setParameters (kReverbSettings);
    inputHighpass.setCutoff (300.0f, rate);
    feedbackHighpass.setCutoff (600.0f, rate);
    for (auto& filter : outputLowpass)
        filter.setCutoff (9000.0f, rate);
    amountSmoothing = vael::smootherCoefficient (0.1f, rate);
    glideSamples = (int32_t) (vael::kMoonSettingGlideSeconds * rate);
    massiveGlide.settle();
    massive = massiveGlide.value;
    reset();
}

void ShimmerMoon::reset() noexcept
{
    for (auto& shifter : shifters)
        shifter.reset();
    reverb.reset();
    inputHighpass.state = feedbackHighpass.state = 0.0f;
    for (auto& filter : outputLowpass)
        filter.state = 0.0f;
    feedbackSample = 0.0f;
    level = 0.0f;
    resting = false;
}

void ShimmerMoon::setParameters (float amount, int height, double bpm) noexcept
{
    height = std::clamp (height, 0, kClimbHeight);
    if (amount == lastAmount && height == lastHeight && bpm == lastBpm)
        return;
    lastAmount = amount;
    lastHeight = height;
    lastBpm = bpm;

    // The amount is shaped steeply so the lower half of the knob stays subtle.
    const float t = std::pow (std::max (amount, 0.0f), 2.5f);
    targetAmount = t;
    feedback = height == kClimbHeight ? kClimbFeedback : 0.25f + 0.3f * t;
    twoOctaves = height == 1;
    rotationRate = vael::rotationStep (vael::beatSeconds (bpm), kBeatsPerTurn, rate);
}

void ShimmerMoon::process (float input, float& left, float& right) noexcept
{
    phase = vael::wrapRadians (phase + (double) (rotationRate * focus));

    smoothedAmount += (targetAmount - smoothedAmount) * amountSmoothing;
    if (smoothedAmount <= vael::kMoonRestAmount && level < vael::kMoonRestLevel)
    {
        lfoCounter = 0;
        resting = true;
        return;
    }
    // Whatever the shifters and the reverb still hold is from before the moon was switched off.
    if (resting)
        reset();
    // The width is used only while the moon sounds: a new one glides in from where it stood.
    if (massiveGlide.gliding())
        massive = massiveGlide.next();

    const float x = inputHighpass.highPass (input) * std::min (400.0f * smoothedAmount, 1.0f);
    float s = shifters[0].shiftUp (x);
    if (twoOctaves)
        s = shifters[1].shiftUp (s);

    float wetL = 0.0f, wetR = 0.0f;
    reverb.process (s + feedbackSample, s + feedbackSample, wetL, wetR);

    // The reverb climbs: its own output goes back in an octave higher on the next sample.
    const float m = 0.5f * (wetL + wetR);
    feedbackSample = shifters[2].shiftUp (feedbackHighpass.highPass (m)) * feedback;

    const float outL = outputLowpass[0].lowPass (wetL);
    const float outR = outputLowpass[1].lowPass (wetR);

    if (--lfoCounter <= 0)
    {
        lfoCounter = vael::kMoonPanInterval;
        const float angle = (0.5f + (float) std::cos (phase) * (0.32f + 0.14f * massive)) * vael::kHalfPi;
        const float g = std::pow (std::max (smoothedAmount, 0.0f), 0.8f) * 1.8f * 1.41f;
        gainLeft = std::cos (angle) * g;
        gainRight = std::sin (angle) * g;
    }

    left += outL * gainLeft;
    right += outR * gainRight;

    const float e = 0.5f * (std::abs (outR * gainRight) + std::abs (outL * gainLeft));
    level += (e - level) * vael::followerStep (e, level, 0.002f, 0.00005f);
}
