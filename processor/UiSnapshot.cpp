// The oscilloscope trace of the display record.
#include "UiSnapshot.h"

#include <algorithm>
#include <cmath>

namespace
{
// Averages a stretch of the ring down to 192 points, oldest first. The window first ends at the
// newest sample, then moves back to a trigger point found in the samples just before it.
constexpr float kTraceSeconds = 0.04f;
constexpr float kLookBackSeconds = 0.025f;
constexpr float kTriggerLowPassHz = 150.0f;

// The remainder keeps the sign of index in C++, so -3 in a ring of 8 gives -3 and becomes 5.
int wrap (int index, int size) noexcept
{
    const int r = index % size;
    return r < 0 ? r + size : r;
}
} // namespace

namespace UiScope
{
void traceScope (std::array<float, UiSnapshot::kScopePoints>& trace,
                 const float* ring,
                 int ringSize,
                 int writeIndex,
                 float sampleRate) noexcept
{
    constexpr int points = UiSnapshot::kScopePoints;
    trace.fill (0.0f);
    if (ring == nullptr || ringSize <= points || ! (sampleRate > 0.0f))
        return;

    // At high rates 40 ms is longer than the ring: the window is capped to what the ring holds.
    const int maxPerPoint = (ringSize - 1) / points;
    // At 48000 Hz this is 1920 / 192 = 10 samples per point, if the ring is long enough.
    const int perPoint = std::clamp ((int) (kTraceSeconds * sampleRate) / points, 1, maxPerPoint);
    const int span = points * perPoint;
    // Never reaches back past the oldest sample the ring still holds.
    const int lookBack = std::max (0, std::min ((int) (kLookBackSeconds * sampleRate), ringSize - 1 - span));

    int start = wrap (writeIndex - span, ringSize);

    const float a = std::exp (-6.2831853f * kTriggerLowPassHz / sampleRate);
    float y = 0.0f;
    int trigger = start;
    for (int j = lookBack; j >= 1; --j)
    {
        const int index = wrap (start - j, ringSize);
        const float previous = y;
        y += (ring[index] - y) * (1.0f - a);
        // Later crossings overwrite earlier ones; with none, the window stays at the newest
        // samples.
        if (previous < 0.0f && y >= 0.0f)
            trigger = index;
    }
    start = trigger;

    for (int i = 0; i < points; ++i)
    {
        float sum = 0.0f;
        for (int s = 0; s < perPoint; ++s)
            sum += ring[wrap (start + i * perPoint + s, ringSize)];
        trace[(size_t) i] = sum / (float) perPoint;
    }
}
} // namespace UiScope
