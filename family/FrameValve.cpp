// The frame valve's accounting: a smoothed cost per frame with hysteresis between two thresholds.
#include "FrameValve.h"

namespace tovu
{
FrameValve::FrameValve (juce::Component& watchedComponent, double slowAbove, double fastBelow)
    : watched (&watchedComponent), slowAboveMs (slowAbove), fastBelowMs (fastBelow)
{
}

void FrameValve::paintTimeReported (juce::Component& painted, const compat::PaintRecord& record)
{
    if (&painted == watched)
        paintMs += record.durationSeconds * 1000.0;
}

bool FrameValve::beginTick() noexcept
{
    // While slow, ticks alternate skipped and run, starting with a skip.
    skippedThisTick = slow && ! skippedThisTick;
    return skippedThisTick;
}

void FrameValve::endTick (double tickMs) noexcept
{
    updateMs += tickMs;
    ++tickCount;

    if (skippedThisTick)
        return;

    // The mean work of the ticks since the last measurement, plus all painting since then.
    const auto cost = updateMs / tickCount + paintMs;
    updateMs = 0.0;
    paintMs = 0.0;
    tickCount = 0;

    averageMs += kAverageWeight * (cost - averageMs);

    if (! slow && averageMs > slowAboveMs)
        slow = true;
    else if (slow && averageMs < fastBelowMs)
        slow = false;
}

FrameValve::FrameScope::FrameScope (FrameValve& owner)
    : valve (owner), startMs (platform::millisecondCounter()), skipped (owner.beginTick())
{
}

FrameValve::FrameScope::~FrameScope()
{
    valve.endTick (platform::millisecondCounter() - startMs);
}
} // namespace tovu
