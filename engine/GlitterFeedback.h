// The glitter feedback: the reverb's output shifted up an octave and fed back into its input.
#pragma once

#include "BlockParameters.h"
#include "DelayLine.h"
#include "Filters.h"

class GlitterFeedback
{
public:
    void prepare (float sampleRate);
    void reset() noexcept;
    // Once per block.
    void setGain (const BlockParameters& p) noexcept;
    // One sample of the reverb's output; the result feeds the reverb's next input.
    float process (float reverbLeft, float reverbRight) noexcept;

    float getFeedback() const noexcept { return feedback; }
    float getGain() const noexcept { return gain; }

private:
    OnePole dcBlocker;
    DelayLine ring;
    float shiftDelaySamples = 3840.0f; // the shifter's window, 80 ms
    float phaseStep = 1.0f / 3840.0f;
    float phase = 0.0f;
    float feedback = 0.0f;
    float gain = 0.0f;
};
