// The echo moon's settings, feedback loop, Unwind smear, rotating pan and pulse counter.
#include "EchoMoon.h"

#include "MoonRules.h"
#include "SignalMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Beats of the host tempo by "echoTime" index; the bar and Unwind choices have none of their own.
constexpr float kNoteBeats[EchoMoon::kUnwindIndex] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 0.0f };
constexpr float kBeatsPerTurn = 128.0f;
constexpr float kTapGrowth = 1.22f;
constexpr float kPulseGapSeconds = 0.08f;
} // namespace

void EchoMoon::prepare (float sampleRate)
{
    rate = sampleRate;
    lastAmount = -1.0f;
    delayRing.line.prepare (12 + (int32_t) (kMaxDelaySeconds * rate));
    smearRing.line.prepare ((int32_t) (kSmearSeconds * rate) + 4);
    delayInitialised = false;
    currentDelay = targetDelay = approachDelay = 0.5f * rate;
    // Each of the two stages takes half of the delay glide's 0.3 s.
    delaySmoothing = vael::smootherCoefficient (0.15f, rate);
    glideSamples = (int32_t) (vael::kMoonSettingGlideSeconds * rate);
    loopLowPass.setCutoff (4200.0f, rate);
    loopHighPass.setCutoff (160.0f, rate);
    smearHighPass.coefficient = loopHighPass.coefficient;
    reset();
}

void EchoMoon::reset() noexcept
{
    for (auto* ring : { &delayRing, &smearRing })
    {
        ring->line.clear();
        ring->fresh = ring->line.size;
    }
    loopLowPass.state = loopHighPass.state = smearHighPass.state = 0.0f;
    levelFast = levelSlow = 0.0f;
    samplesSincePulse = 1.0e9f;
    lfoCounter = 0;
    resting = false;
    for (auto* glide : { &amountGlide, &unwindGlide, &feedbackGlide, &massiveGlide })
        glide->settle();
    applySettings();
}

void EchoMoon::glideSettings() noexcept
{
    for (auto* glide : { &amountGlide, &unwindGlide, &feedbackGlide, &massiveGlide })
        glide->next();
    applySettings();
}

void EchoMoon::applySettings() noexcept
{
    amount = amountGlide.value;
    unwindAmount = unwindGlide.value;
    feedback = feedbackGlide.value;
    massive = massiveGlide.value;
    settingsGliding = amountGlide.gliding() || unwindGlide.gliding() || feedbackGlide.gliding() || massiveGlide.gliding();
}

void EchoMoon::setParameters (float newAmount, int timeIndex, double bpm, double barQuarters) noexcept
{
    timeIndex = std::clamp (timeIndex, 0, kUnwindIndex);
    if (newAmount == lastAmount && timeIndex == lastTimeIndex && bpm == lastBpm && barQuarters == lastBarQuarters)
        return;
    lastAmount = newAmount;
    lastTimeIndex = timeIndex;
    lastBpm = bpm;
    lastBarQuarters = barQuarters;

    unwind = timeIndex == kUnwindIndex;
    amountGlide.setTarget (unwind ? 0.0f : newAmount, glideSamples);
    unwindGlide.setTarget (unwind ? newAmount : 0.0f, glideSamples);
    feedbackGlide.setTarget (0.18f + 0.55f * newAmount, glideSamples);
    applySettings();

    const float beat = vael::beatSeconds (bpm);
    if (! unwind)
    {
        const float beats = timeIndex == kBarIndex ? (float) barQuarters : kNoteBeats[timeIndex];
        targetDelay = std::min (beats * beat, kMaxDelaySeconds) * rate;
        if (! delayInitialised)
        {
            currentDelay = approachDelay = targetDelay;
            delayInitialised = true;
        }
    }

    // Unwind: taps an eighth of a beat apart, each gap 1.22 times the last, all within the smear ring.
    const float gainBase = 0.7f + 0.22f * newAmount;
    float step = beat / 8.0f * rate;
    float sum = 0.0f;
    tapCount = 0;
    for (int i = 0; i < kMaxTaps; ++i)
    {
        sum += step;
        if (sum > 4.0f * rate)
            break;
        tapTime[(size_t) i] = sum;
        tapGain[(size_t) i] = std::pow (gainBase, (float) i);
        tapCount = i + 1;
        step *= kTapGrowth;
    }

    rotationRate = vael::rotationStep (beat, kBeatsPerTurn, rate);
}

void EchoMoon::wake() noexcept
{
    // The rings stood still while resting: what they hold is from before the moon was switched off.
    resting = false;
    delayRing.fresh = 0;
    smearRing.fresh = 0;
    loopLowPass.state = loopHighPass.state = smearHighPass.state = 0.0f;
}

void EchoMoon::updatePan() noexcept
{
    pan = 0.5f + (float) std::cos (phase) * (0.45f + 0.05f * massive);
    const float g = 0.9f * std::sqrt (std::max (amount, heldAmount));
    gainLeft = std::cos (pan * vael::kHalfPi) * g;
    gainRight = std::sin (pan * vael::kHalfPi) * g;
    const float spread = 0.22f + 0.2f * massive;
    const float centre = (pan - 0.5f) * 0.55f + 0.5f;
    const float even = std::clamp (centre - spread, 0.0f, 1.0f);
    const float odd = std::clamp (centre + spread, 0.0f, 1.0f);
    tapPanLeft = { std::cos (even * vael::kHalfPi), std::cos (odd * vael::kHalfPi) };
    tapPanRight = { std::sin (even * vael::kHalfPi), std::sin (odd * vael::kHalfPi) };
}

void EchoMoon::smear (float& left, float& right, float& level) noexcept
{
    const float g = 0.9f * std::sqrt (std::max (unwindAmount, heldUnwindAmount));
    float sumL = 0.0f, sumR = 0.0f, sumAbs = 0.0f;
    for (int i = 0; i < tapCount; ++i)
    {
        float v = smearRing.read (tapTime[(size_t) i]) * tapGain[(size_t) i];
        if (i >= 3)
            v *= 1.0f - 0.6f * std::min ((float) (i - 2) / 6.0f, 1.0f);
        sumL += v * tapPanLeft[(size_t) (i & 1)];
        sumR += v * tapPanRight[(size_t) (i & 1)];
        sumAbs += std::abs (v);
    }
    left += vael::softClip (smearHighPass.highPass (sumL) * g);
    right += vael::softClip (smearHighPass.highPass (sumR) * g);
    level = std::max (level, sumAbs * g);

    if (unwindAmount > vael::kMoonRestAmount && unwindGlide.target > vael::kMoonRestAmount)
    {
        heldUnwindAmount = unwindAmount;
        smearHold = (int32_t) (kSmearSeconds * rate);
    }
    else
    {
        --smearHold;
    }
}

void EchoMoon::process (float input, float& left, float& right) noexcept
{
    phase = vael::wrapRadians (phase - (double) (rotationRate * focus));

    // Resting goes by the settings asked for; a glide waits while the moon rests.
    if (amountGlide.target <= vael::kMoonRestAmount && unwindGlide.target <= vael::kMoonRestAmount
        && levelFast < vael::kMoonRestLevel)
    {
        resting = true;
        return;
    }
    if (resting)
        wake();
    if (settingsGliding)
        glideSettings();

    // Two smoothing stages: the repitch of a new time starts gently instead of with a jump in speed.
    approachDelay += (targetDelay - approachDelay) * delaySmoothing;
    currentDelay += (approachDelay - currentDelay) * delaySmoothing;
    const float read = delayRing.read (currentDelay);

    // The loop filters act only on the feedback; the output is the plain delay read.
    const float looped = loopHighPass.highPass (loopLowPass.lowPass (read));
    delayRing.write (vael::softClip (looped * feedback + input * amount));

    if (--lfoCounter <= 0)
    {
        lfoCounter = vael::kMoonPanInterval;
        updatePan();
    }

    float rightSource = read;
    if (massive > 0.001f)
    {
        // A slightly later read on the right widens the echo with massive.
        const float second = delayRing.read (currentDelay + 0.016f * massive * rate);
        rightSource = read + (second - read) * massive;
    }
    left += read * gainLeft;
    right += rightSource * gainRight;

    // Switched off, the loop rings out at the gain it had, while the input alone fades.
    if (amount > vael::kMoonRestAmount && amountGlide.target > vael::kMoonRestAmount)
        heldAmount = amount;

    smearRing.write (input);

    float level = std::abs (read);
    if (unwindAmount > vael::kMoonRestAmount || smearHold > 0)
        smear (left, right, level);

    levelFast += (level - levelFast) * 0.01f;
    levelSlow += (level - levelSlow) * 0.0004f;
    samplesSincePulse += 1.0f;
    if (levelFast > 0.004f && levelFast > 1.8f * levelSlow && samplesSincePulse > kPulseGapSeconds * rate)
    {
        // Wraps rather than overflows: the display only looks for a change.
        pulses = pulses == std::numeric_limits<int32_t>::max() ? 0 : pulses + 1;
        samplesSincePulse = 0.0f;
    }
}
