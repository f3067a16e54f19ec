// A two-tap crossfading delay-line octave shifter inside the reverb's feedback.
#include "GlitterFeedback.h"

#include "RaisedSineWindow.h"

#include <algorithm>
#include <cmath>

namespace
{
// The octave shift would otherwise pile up low rumble in the loop.
constexpr float kDcBlockHz = 500.0f;
constexpr float kShiftWindowSeconds = 0.08f;
constexpr float kRingSeconds = 0.2f;
constexpr int32_t kRingMargin = 4;
constexpr float kTapOffsetSamples = 2.0f;
} // namespace

void GlitterFeedback::prepare (float sampleRate)
{
    dcBlocker.setCutoff (kDcBlockHz, sampleRate);
    ring.prepare ((int32_t) (kRingSeconds * sampleRate) + kRingMargin);
    shiftDelaySamples = kShiftWindowSeconds * sampleRate;
    phaseStep = 1.0f / shiftDelaySamples;
    reset();
}

void GlitterFeedback::reset() noexcept
{
    dcBlocker.state = 0.0f;
    ring.clear();
    phase = 0.0f;
    feedback = 0.0f;
}

void GlitterFeedback::setGain (const BlockParameters& p) noexcept
{
    gain = (0.12f + 0.33f * p.glitter) * (0.5f + 0.5f * p.bloom);
}

float GlitterFeedback::process (float reverbLeft, float reverbRight) noexcept
{
    const float mono = 0.5f * (reverbLeft + reverbRight);
    ring.write (dcBlocker.highPass (mono));

    phase -= phaseStep;
    phase -= std::floor (phase);
    const float phase2 = phase < 0.5f ? phase + 0.5f : phase - 0.5f;
    const float win = raisedSineWindow (phase);

    // Each tap's delay shrinks by one sample per sample: the read runs at twice the write speed.
    const float position = (float) ring.writeIndex;
    const float tapA = ring.readAt (position - std::max (shiftDelaySamples * phase2 + kTapOffsetSamples, 1.0f));
    const float tapB = ring.readAt (position - std::max (shiftDelaySamples * phase + kTapOffsetSamples, 1.0f));
    feedback = (tapA * (1.0f - win) + tapB * win) * gain;
    return feedback;
}
