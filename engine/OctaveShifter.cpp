// Sizing and clearing of the octave shifter's ring.
#include "OctaveShifter.h"

void OctaveShifter::prepare (float windowSamples)
{
    window = windowSamples;
    upStep = -1.0f / window;
    downStep = 0.5f / window;
    ring.prepare (20 + (int32_t) (2.0f * window));
    reset();
}

void OctaveShifter::reset() noexcept
{
    ring.clear();
    phase = 0.0f;
}
