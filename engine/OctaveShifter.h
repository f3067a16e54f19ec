// The moons' pitch shifter: two taps crossfading through a delay line, reading at twice or half speed.
#pragma once

#include "DelayLine.h"

class OctaveShifter
{
public:
    // Sizes the ring for a crossfade window of the given length in samples; not for the audio thread.
    void prepare (float windowSamples);
    void reset() noexcept;

    float shiftUp (float x) noexcept;
    float shiftDown (float x) noexcept;

    float getWindow() const noexcept { return window; }
    int32_t getRingSize() const noexcept { return ring.size; }

private:
    float crossfade (float x, float phaseStep) noexcept;

    DelayLine ring;
    float window = 3000.0f;
    float phase = 0.0f;
};
