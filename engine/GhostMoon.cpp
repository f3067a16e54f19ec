// The ghost moon's onset detector, swell rings and backwards swell playback.
#include "GhostMoon.h"

#include "MoonRules.h"
#include "SignalMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// One row of swell character: the reverb's decay and brightness, and how long the swell plays
// before the late note.
struct SwellSetting
{
    float decaySeconds, brightness, lengthSeconds;
};

// Indexed by the Swell enum, so the rows must keep its order. A length may not exceed half of
// dryDelay (0.5 s), or the backwards read would have to start on sound not yet written.
constexpr SwellSetting kSwells[GhostMoon::kNumSwells] = {
    { 2.2f, 0.5f, 0.25f },  // Short
    { 4.0f, 0.5f, 0.48f },  // Long
    { 5.5f, 0.15f, 0.48f }, // Dark, low-passed as well
};
constexpr float kReverbSize = 0.9f;
constexpr float kSwellRingSeconds = 1.05f;
constexpr float kBeatsPerTurn = 72.0f;
} // namespace

void GhostMoon::prepare (float sampleRate)
{
    rate = sampleRate;
    reverb.prepare (rate);
    // Makes the next setParameters send the reverb its settings even when the kind is unchanged.
    kindInitialised = false;
    swellRingLength = (int32_t) (kSwellRingSeconds * rate);
    for (auto& ring : swellRings)
        ring.prepare (swellRingLength + 4);
    for (auto& filter : darkLowpass)
        filter.setCutoff (1800.0f, rate);
    onsetLowpass.setCutoff (120.0f, rate);
    amountSmoothing = vael::smootherCoefficient (0.1f, rate);
    fastAttack = vael::timeCoefficient (0.0005f, rate);
    fastRelease = vael::timeCoefficient (0.02f, rate);
    slowAttack = vael::timeCoefficient (0.06f, rate);
    slowRelease = vael::timeCoefficient (0.3f, rate);
    onsetGap = (int32_t) (0.12f * rate);
    onsetLead = (int32_t) (0.003f * rate);
    dryDelay = (int32_t) rate;
    endFadeSamples = 0.012f * rate;
    // Runs last because it clears the rings just sized above.
    reset();
}

void GhostMoon::reset() noexcept
{
    reverb.reset();
    for (auto& ring : swellRings)
        ring.clear();
    for (auto& filter : darkLowpass)
        filter.state = 0.0f;
    onsetLowpass.state = 0.0f;
    onsetFast = onsetSlow = 0.0f;
    level = 0.0f;
    // The count restarts, so slots and lastOnset, which hold positions on it, must be reset along
    // with it.
    sampleCount = 0;
    for (auto& slot : slots)
        slot.active = false;
    // Far enough back that the first onset always passes the gap test.
    lastOnset = -(int64_t (1) << 30);
}

// Needs prepare first, since the swell length is scaled by rate. A new length affects only later
// onsets; pending slots keep the one they stored.
void GhostMoon::setParameters (float amount, int kind, double bpm) noexcept
{
    targetAmount = amount * amount;

    kind = std::clamp (kind, 0, kNumSwells - 1);
    if (kind != swellKind || ! kindInitialised)
    {
        swellKind = kind;
        reverb.setParameters ({ kSwells[kind].decaySeconds, kSwells[kind].brightness, kReverbSize });
        kindInitialised = true;
    }
    swellLength = (int32_t) (kSwells[swellKind].lengthSeconds * rate);

    rotationRate = vael::rotationStep (vael::beatSeconds (bpm), kBeatsPerTurn, rate);
}

int GhostMoon::activeSlots() const noexcept
{
    return (int) std::count_if (slots.begin(), slots.end(), [] (const Slot& s) { return s.active; });
}

// Compares a fast and a slow envelope of the high-passed mono input, so a sudden rise counts but a
// steady level does not. With slow at 0.005 the fast one must pass 2.2 · 0.005 + 0.001 = 0.012.
void GhostMoon::detectOnset (float m) noexcept
{
    const float f = std::abs (onsetLowpass.highPass (m));
    onsetFast += (f - onsetFast) * vael::followerStep (f, onsetFast, fastAttack, fastRelease);
    onsetSlow += (f - onsetSlow) * vael::followerStep (f, onsetSlow, slowAttack, slowRelease);
    if (onsetFast > 0.004f && onsetFast > 2.2f * onsetSlow + 0.001f && sampleCount - lastOnset > onsetGap)
    {
        // Set before a slot is sought, so a dropped onset also starts the gap.
        lastOnset = sampleCount;
        // With every slot pending the onset is dropped.
        for (auto& slot : slots)
        {
            if (! slot.active)
            {
                // Start is put 3 ms early, which moves the swell's end ahead of the dry note by
                // the same amount.
                slot = { true, sampleCount - onsetLead, swellLength };
                break;
            }
        }
    }
}

void GhostMoon::expireSlots() noexcept
{
    for (auto& slot : slots)
        if (slot.active && sampleCount >= slot.start + dryDelay)
            slot.active = false;
}

// Adds to left and right rather than replacing them. The rings are written before the slots read
// them.
void GhostMoon::process (float inLeft, float inRight, float& left, float& right) noexcept
{
    phase = vael::wrapRadians (phase + (double) (rotationRate * focus));

    ++sampleCount;
    smoothedAmount += (targetAmount - smoothedAmount) * amountSmoothing;

    const float m = 0.5f * (inLeft + inRight);
    detectOnset (m);

    // The detector and the rings keep running while silent, so a swell is ready for the next note.
    float rl = 0.0f, rr = 0.0f;
    reverb.process (m, m, rl, rr);
    float sl = 0.3f * inLeft + rl;
    float sr = 0.3f * inRight + rr;
    if (swellKind == kDark)
    {
        sl = darkLowpass[0].lowPass (sl);
        sr = darkLowpass[1].lowPass (sr);
    }
    swellRings[0].write (sl);
    swellRings[1].write (sr);

    // Waits for level to fall too, so the displayed level decays before the work stops.
    if (smoothedAmount <= vael::kMoonRestAmount && level < vael::kMoonRestLevel)
    {
        // Slots must expire while silent too, or six old notes would block every new one.
        expireSlots();
        return;
    }

    // Each swell reads its ring backwards (the distance grows by two per sample) from about one swell
    // length after the onset back to the onset itself.
    float sumL = 0.0f, sumR = 0.0f;
    for (auto& slot : slots)
    {
        if (! slot.active)
            continue;
        const int64_t arrival = slot.start + dryDelay;
        if (sampleCount >= arrival)
        {
            slot.active = false;
            continue;
        }
        if (sampleCount < arrival - slot.length)
            continue;
        // At 48 kHz a 0.48 s swell (23040 samples) begins 24960 after start, with back = 1921, and
        // ends with back = 47999, inside the 50400-sample ring.
        const int64_t back = 2 * (sampleCount - slot.start) - dryDelay + 1;
        if (back <= 0 || back >= swellRingLength)
            continue;
        // Rises from 0 towards 1 over the slot; to the power 1.5 the halfway gain is about 0.35.
        // The last 12 ms fade linearly so the end does not click.
        const float ramp = (float) (sampleCount + slot.length - arrival) / (float) slot.length;
        const float gain = ramp * std::sqrt (ramp) * std::min ((float) (arrival - sampleCount) / endFadeSamples, 1.0f);
        sumL += swellRings[0].tap ((int32_t) back) * gain;
        sumR += swellRings[1].tap ((int32_t) back) * gain;
    }

    // Between swells the output is zero, whatever the pan: skip its trigonometry.
    float e = 0.0f;
    if (sumL != 0.0f || sumR != 0.0f)
    {
        const float g = std::pow (std::max (smoothedAmount, 0.0f), 0.8f) * 3.4f;
        // Swings between 18 and 72 degrees, so neither side goes silent; at 45 degrees the 1.41
        // brings both gains to about 1.
        const float angle = (0.5f + 0.3f * (float) std::cos (phase)) * vael::kHalfPi;
        const float yL = std::cos (angle) * g * sumL * 1.41f;
        const float yR = std::sin (angle) * g * sumR * 1.41f;
        left += 0.5f * vael::softClip (2.0f * yL);
        right += 0.5f * vael::softClip (2.0f * yR);
        e = 0.5f * (std::abs (yR) + std::abs (yL));
    }
    level += (e - level) * vael::followerStep (e, level, 0.004f, 0.0001f);
}
