/*
 * Holds raisedSineWindow to sin²(πx) across its unit range, then to two properties: windows half a
 * period apart add up to a constant, and inputs beyond the ends stay finite and bounded.
 */
#include "RaisedSineWindow.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (RaisedSineWindow, FollowsSineSquaredClosely)
{
    double worst = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const double x = (double) i / 100000.0;
        const double s = std::sin (3.14159265358979323846 * x);
        worst = std::max (worst, std::abs ((double) raisedSineWindow ((float) x) - s * s));
    }
    EXPECT_LT (worst, 1e-6);
    EXPECT_EQ (raisedSineWindow (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (raisedSineWindow (0.5f), 1.0f);
    EXPECT_NEAR (raisedSineWindow (0.25f), 0.5f, 1e-6f);
}

TEST (RaisedSineWindow, TwoHalfShiftedWindowsSumToOne)
{
    // The crossfading pitch shifters rely on this.
    for (int i = 0; i < 1000; ++i)
    {
        // x stops at 0.4995, which keeps x + 0.5 below 1. At x = 0.25 both windows give 0.5.
        const float x = (float) i / 2000.0f;
        ASSERT_NEAR (raisedSineWindow (x) + raisedSineWindow (x + 0.5f), 1.0f, 2e-6f) << x;
    }
}

TEST (RaisedSineWindow, OutOfRangeInputsStayBounded)
{
    for (float x : { -1.0f, -1.0e-6f, 1.0f, 1.5f })
    {
        const float w = raisedSineWindow (x);
        EXPECT_TRUE (std::isfinite (w)) << x;
        EXPECT_LE (std::abs (w), 1.0f) << x;
    }
}
