// Halves an animation timer's rate while the frames it drives are slow to make and paint.
#pragma once

#include "Compat.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tovu
{
class FrameValve
{
public:
    FrameValve (juce::Component& watchedComponent, double slowAboveMs, double fastBelowMs);
    ~FrameValve() = default;

    /** The after-paint notification: the watched component reports each paint's duration (see
        compat::ScopedPaintTimer); reports about other components are ignored. */
    void paintTimeReported (juce::Component& painted, const compat::PaintRecord& record);

    bool isSlow() const noexcept { return slow; }
    double getAverageMs() const noexcept { return averageMs; }

    /** One tick of the owner's timer: build it first, skip the tick's work when isSkipped(). */
    class FrameScope
    {
    public:
        explicit FrameScope (FrameValve& valve);
        ~FrameScope();

        bool isSkipped() const noexcept { return skipped; }

        FrameScope (const FrameScope&) = delete;
        FrameScope& operator= (const FrameScope&) = delete;

    private:
        FrameValve& valve;
        const double startMs;
        const bool skipped;
    };

private:
    static constexpr double kAverageWeight = 0.05;

    bool beginTick() noexcept;
    void endTick (double tickMs) noexcept;

    juce::Component* watched;
    double slowAboveMs;
    double fastBelowMs;
    double paintMs = 0.0;
    double updateMs = 0.0;
    double averageMs = 0.0;
    int tickCount = 0;
    bool slow = false;
    bool skippedThisTick = false;

    JUCE_DECLARE_NON_COPYABLE (FrameValve)
};
} // namespace tovu
