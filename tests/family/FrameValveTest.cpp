// The frame valve under a fake clock: thresholds, hysteresis, alternating skips, paints between ticks.
#include "family/FrameValve.h"
#include "family/Platform.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
class FrameValveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tovu::platform::setClock ([this] { return nowMs; });
    }

    void TearDown() override { tovu::platform::setClock ({}); }

    // One timer tick whose own work takes workMs, unless it is skipped; returns whether it was.
    bool tick (double workMs)
    {
        tovu::FrameValve::FrameScope scope (valve);
        if (! scope.isSkipped())
            nowMs += workMs;
        return scope.isSkipped();
    }

    void paint (double ms) { valve.paintTimeReported (watched, { ms / 1000.0 }); }

    // Runs measured frames of a fixed cost (work plus one paint) until the valve reaches the state.
    int framesUntil (bool slow, double workMs, double paintMs, int limit = 1000)
    {
        for (int frames = 0; frames < limit; ++frames)
        {
            if (valve.isSlow() == slow)
                return frames;
            if (! tick (workMs))
                paint (paintMs);
        }
        return -1;
    }

    double nowMs = 1000.0;
    juce::Component watched;
    tovu::FrameValve valve { watched, 10.0, 5.0 };
};
} // namespace

TEST_F (FrameValveTest, CostOfExactlyTheSlowThresholdNeverTurnsSlow)
{
    for (int i = 0; i < 2000; ++i)
        tick (10.0);

    EXPECT_FALSE (valve.isSlow());
    EXPECT_LE (valve.getAverageMs(), 10.0);
    EXPECT_NEAR (valve.getAverageMs(), 10.0, 1e-6);
}

TEST_F (FrameValveTest, CostAboveTheThresholdTurnsSlowOnceTheAverageCrosses)
{
    // The average of 10.5 ms frames passes 10 after about 60 frames.
    for (int i = 0; i < 50; ++i)
        tick (10.5);
    EXPECT_FALSE (valve.isSlow());

    EXPECT_GE (framesUntil (true, 10.5, 0.0), 0);
    EXPECT_GT (valve.getAverageMs(), 10.0);
}

TEST_F (FrameValveTest, WhileSlowEveryOtherTickIsSkippedStartingWithASkip)
{
    ASSERT_GE (framesUntil (true, 0.0, 20.0), 0);

    // Keep the cost high so that the valve stays slow.
    for (int i = 0; i < 6; ++i)
    {
        const auto skipped = tick (0.0);
        EXPECT_EQ (skipped, i % 2 == 0) << "tick " << i;
        if (! skipped)
            paint (20.0);
    }
    EXPECT_TRUE (valve.isSlow());
}

TEST_F (FrameValveTest, TheBandBetweenThresholdsKeepsTheState)
{
    ASSERT_GE (framesUntil (true, 0.0, 20.0), 0);

    // 7 ms frames: below the slow threshold, above the fast one.
    EXPECT_EQ (framesUntil (false, 0.0, 7.0, 400), -1);
    EXPECT_NEAR (valve.getAverageMs(), 7.0, 0.01);

    EXPECT_GT (framesUntil (false, 0.0, 4.0), 0);
    EXPECT_LT (valve.getAverageMs(), 5.0);

    // And fast stays fast at the same 7 ms.
    EXPECT_EQ (framesUntil (true, 0.0, 7.0, 400), -1);
}

TEST_F (FrameValveTest, PaintsBetweenTicksCountInFullTowardTheNextMeasuredTick)
{
    paint (2.0);
    paint (2.0);
    paint (2.0);
    tick (1.0);
    EXPECT_DOUBLE_EQ (valve.getAverageMs(), 0.05 * 7.0);
}

TEST_F (FrameValveTest, SkippedTicksAreAveragedIntoTheNextMeasurement)
{
    // The frame that turns the valve slow is painted (20 ms) after its tick.
    ASSERT_GE (framesUntil (true, 0.0, 20.0), 0);
    const auto before = valve.getAverageMs();

    // A skipped tick that took 3 ms, then a run tick of 1 ms, with 6 ms more painting: (3 + 1) / 2 + 20 + 6.
    {
        tovu::FrameValve::FrameScope scope (valve);
        ASSERT_TRUE (scope.isSkipped());
        nowMs += 3.0;
    }
    paint (6.0);
    ASSERT_FALSE (tick (1.0));
    EXPECT_NEAR (valve.getAverageMs(), before + 0.05 * (28.0 - before), 1e-9);
}

TEST_F (FrameValveTest, ThrowingTickWorkIsStillAccounted)
{
    try
    {
        tovu::FrameValve::FrameScope scope (valve);
        nowMs += 10.0;
        throw std::runtime_error ("tick failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_DOUBLE_EQ (valve.getAverageMs(), 0.5);
}

TEST_F (FrameValveTest, PaintsOfOtherComponentsAreIgnored)
{
    juce::Component other;
    valve.paintTimeReported (other, { 0.5 });
    tick (0.0);
    EXPECT_DOUBLE_EQ (valve.getAverageMs(), 0.0);
}

TEST_F (FrameValveTest, ScopedPaintTimerReportsThePaintDuration)
{
    {
        tovu::compat::ScopedPaintTimer<tovu::FrameValve> timer (watched, valve);
        nowMs += 4.0;
    }
    tick (0.0);
    EXPECT_NEAR (valve.getAverageMs(), 0.05 * 4.0, 1e-12);
}
