// Sizing and clearing of the power-of-two delay ring.
#include "DelayLine.h"

#include "SignalMath.h"

#include <algorithm>

void DelayLine::prepare (int32_t minimumLength)
{
    size = vael::nextPowerOfTwo (std::max (minimumLength, 1));
    mask = size - 1;
    data.assign ((size_t) size, 0.0f);
    writeIndex = 0;
}

void DelayLine::clear() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
    writeIndex = 0;
}
