// The deep moon's tails and per-sample road: low-pass, octave down, tone, reverb or sub, wobble and pan.
#include "DeepMoon.h"

#include "MoonRules.h"
#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// One row per tail: the first two fields go to the reverb, while direct and wet weigh the shifted
// signal and the reverb's output in the final mix.
struct TailSetting
{
    float decaySeconds, brightness, direct, wet;
};

// setParameters indexes this table with the tail number, so the rows must keep the order of the
// Tail enum.
constexpr TailSetting kTails[DeepMoon::kNumTails] = {
    { 2.2f, 0.12f, 0.85f, 0.6f }, // Short
    { 7.0f, 0.12f, 0.45f, 1.1f }, // Long
    { 1.0f, 0.12f, 1.0f, 0.0f },  // Sub: all direct, nothing through the reverb
    { 9.0f, 0.06f, 0.35f, 1.2f }, // Rumble
    { 5.0f, 0.12f, 0.6f, 0.9f },  // Two octaves
};

constexpr float kBeatsPerTurn = 192.0f;
constexpr float kSubGain = 1.5f;
} // namespace

void RumbleWobble::advance (double secondsPerSample) noexcept
{
    phaseA = vael::wrapRadians (phaseA + kRateA * secondsPerSample);
    phaseB = vael::wrapRadians (phaseB + kRateB * secondsPerSample);
}

float RumbleWobble::value() const noexcept
{
    // The sine weights add up to 1, so the result stays between 0.72 - 0.28 = 0.44 and 0.72 + 0.28
    // = 1.
    return 0.72f + 0.28f * (0.4f * (float) std::sin (phaseA) + 0.6f * (float) std::sin (phaseB));
}

void DeepMoon::prepare (float sampleRate)
{
    rate = sampleRate;
    // No amount in 0..1 equals -1, so the next setParameters derives the target afresh; clearing
    // tailInitialised likewise makes it apply the tail's settings again, even for an unchanged
    // tail.
    lastAmount = -1.0f;
    tailInitialised = false;
    shifterA.prepare (0.11f * rate);
    shifterB.prepare (0.165f * rate);
    reverb.prepare (rate);
    for (auto& filter : inputLowpass)
        filter.setCutoff (1600.0f, rate);
    for (auto& filter : toneLowpass)
        filter.setCutoff (900.0f, rate);
    for (auto& filter : subLowpass)
        filter.setCutoff (170.0f, rate);
    highpass.setCutoff (32.0f, rate);
    amountSmoothing = vael::smootherCoefficient (0.1f, rate);
    directSmoothing = vael::smootherCoefficient (0.2f, rate);
    reset();
}

void DeepMoon::reset() noexcept
{
    shifterA.reset();
    shifterB.reset();
    reverb.reset();
    for (auto* pair : { &inputLowpass, &toneLowpass, &subLowpass })
        for (auto& filter : *pair)
            filter.state = 0.0f;
    highpass.state = 0.0f;
    level = 0.0f;
    rumble.restart();
    resting = false;
}

void DeepMoon::setParameters (float amount, int newTail, double bpm) noexcept
{
    // Written as a negated equality so that a NaN, which equals nothing, also enters the branch.
    if (! (amount == lastAmount))
    {
        lastAmount = amount;
        // A NaN from outside must not poison the smoothing for good.
        const float a = std::isfinite (amount) ? std::clamp (amount, 0.0f, 1.0f) : 0.0f;
        // The power curve gives finer control at the low end: 0.5 becomes about 0.22, while 0 and
        // 1 stay put.
        targetAmount = std::pow (a, 2.2f);
    }

    newTail = std::clamp (newTail, 0, kNumTails - 1);
    if (newTail != tail || ! tailInitialised)
    {
        // "Sub" leaves the reverb standing, so what it holds may be minutes old: start the next tail empty.
        const bool leavingSub = tailInitialised && tail == kSub;
        tail = newTail;
        const auto& setting = kTails[tail];
        reverb.setParameters ({ setting.decaySeconds, setting.brightness, 1.0f });
        direct = setting.direct;
        wet = setting.wet;
        highpass.setCutoff (tail == kTwoOctaves ? 24.0f : 32.0f, rate);
        if (leavingSub)
            reverb.reset();
        tailInitialised = true;
    }

    rotationRate = vael::rotationStep (vael::beatSeconds (bpm), kBeatsPerTurn, rate);
}

void DeepMoon::process (float input, float& left, float& right) noexcept
{
    // Phase and smoothing advance before the rest test: the pan keeps turning in silence, and a
    // raised amount can end the rest.
    phase = vael::wrapRadians (phase - (double) (rotationRate * focus));

    smoothedAmount += (targetAmount - smoothedAmount) * amountSmoothing;
    smoothedDirect += (direct - smoothedDirect) * directSmoothing;
    // Both conditions must hold, so turning the amount down does not cut off a tail whose level is
    // still up. The accumulators are then left untouched.
    if (smoothedAmount <= vael::kMoonRestAmount && level < vael::kMoonRestLevel)
    {
        // A zero counter makes the first sample after the rest compute new pan gains instead of
        // using held ones.
        lfoCounter = 0;
        resting = true;
        return;
    }
    // Whatever the shifters and the reverb still hold is from before the moon was switched off.
    if (resting)
        reset();

    // The input gain reaches 1 at a smoothed amount of 0.0025, so it only fades the feed near
    // zero; the loudness follows the amount through g below.
    const float x = inputLowpass[1].lowPass (inputLowpass[0].lowPass (std::min (400.0f * smoothedAmount, 1.0f) * input));
    float d = shifterA.shiftDown (x);
    if (tail == kTwoOctaves)
        d = shifterB.shiftDown (d);

    float v = toneLowpass[1].lowPass (toneLowpass[0].lowPass (highpass.highPass (d)));
    if (tail == kSub)
        v = kSubGain * subLowpass[1].lowPass (subLowpass[0].lowPass (v));

    float wetL = 0.0f, wetR = 0.0f;
    // The massive instance and "Sub" (wet 0) would only throw the reverb's output away.
    if (! dryOnly && wet > 0.0f)
        reverb.process (v, v, wetL, wetR);

    float wobble = 1.0f, width = 0.12f;
    if (tail == kRumble)
    {
        rumble.advance (1.0 / (double) rate);
        wobble = rumble.value();
        width = 0.3f;
    }

    // The trigonometry and the power run once per kMoonPanInterval samples; the gains hold in
    // between.
    if (--lfoCounter <= 0)
    {
        lfoCounter = vael::kMoonPanInterval;
        // With width 0.12 the angle swings between 0.38 and 0.62 of a quarter turn, with 0.3
        // between 0.2 and 0.8. Cosine and sine keep the summed power constant.
        const float angle = (0.5f + (float) std::cos (phase) * width) * vael::kHalfPi;
        const float g = std::pow (std::max (smoothedAmount, 0.0f), 0.8f) * 1.15f * 1.41f;
        gainLeft = std::cos (angle) * g;
        gainRight = std::sin (angle) * g;
    }

    const float yL = (wet * wetL + v * smoothedDirect) * wobble * gainLeft;
    const float yR = (wet * wetR + v * smoothedDirect) * wobble * gainRight;
    left += 0.5f * vael::softClip (2.0f * yL);
    right += 0.5f * vael::softClip (2.0f * yR);

    // Measured after the pan gains but before the clipper; this level also feeds the rest test
    // above.
    const float e = 0.5f * (std::abs (yR) + std::abs (yL));
    level += (e - level) * vael::followerStep (e, level, 0.002f, 0.00005f);
}
