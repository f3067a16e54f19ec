/*
 * Checks a power-of-two ring buffer and a chain of four allpass stages built for fixed delays. The
 * ring must be prepared before it is written; tap then counts back from the latest write, while
 * readAt takes an absolute position relative to writeIndex.
 */
#include "DelayLine.h"
#include "DiffuserChain.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (DelayLine, SizesToAPowerOfTwoAndStartsSilent)
{
    struct Case { int32_t minimum; int32_t size; };
    // The size is the smallest power of two not below the minimum, and at least 1, so that size -
    // 1 works as an index mask.
    for (const auto& c : { Case { 0, 1 }, Case { 1, 1 }, Case { 2, 2 }, Case { 3, 4 }, Case { 4097, 8192 }, Case { 48012, 65536 } })
    {
        DelayLine line;
        line.prepare (c.minimum);
        EXPECT_EQ (line.size, c.size) << c.minimum;
        EXPECT_EQ (line.mask, c.size - 1);
        EXPECT_EQ (line.data.size(), (size_t) c.size);
        EXPECT_EQ (line.tap (1), 0.0f);
    }
}

TEST (DelayLine, TapsGiveExactDelaysAcrossTheWrap)
{
    DelayLine line;
    line.prepare (16);
    for (int n = 1; n <= 40; ++n)
    {
        line.write ((float) n);
        // Delay 1 is the latest write and delay 16 the oldest value held: after 20 writes, tap
        // (16) gives 5.
        for (int d = 1; d <= std::min (n, 16); ++d)
            ASSERT_EQ (line.tap (d), (float) (n - d + 1)) << "after " << n << " writes, delay " << d;
    }
}

TEST (DelayLine, ReadAtInterpolatesLinearlyAndWrapsNegativePositions)
{
    DelayLine line;
    line.prepare (8);
    for (int n = 0; n < 11; ++n) // writeIndex ends at 3, the ring holds 3..10
        line.write ((float) n);
    EXPECT_FLOAT_EQ (line.readAt ((float) line.writeIndex - 1.0f), 10.0f);
    // Position 3 - 2.25 = 0.75 lies between slots 0 and 1, which hold 8 and 9.
    EXPECT_FLOAT_EQ (line.readAt ((float) line.writeIndex - 2.25f), 8.75f);
    EXPECT_FLOAT_EQ (line.readAt ((float) line.writeIndex - 5.5f), 5.5f); // position -2.5 wraps
}

TEST (DelayLine, ClearSilencesWithoutResizing)
{
    DelayLine line;
    line.prepare (100);
    line.write (1.0f);
    line.clear();
    EXPECT_EQ (line.size, 128);
    for (int d = 1; d <= line.size; ++d)
        ASSERT_EQ (line.tap (d), 0.0f);
}

TEST (DiffuserChain, IsAllpassFromItsFirstSample)
{
    const DiffuserChain::Delays delays { 142, 107, 379, 277 };
    DiffuserChain chain;
    chain.prepare (delays);
    double energy = 0.0;
    float first = 0.0f;
    for (int n = 0; n < 200000; ++n)
    {
        const float y = chain.process (n == 0 ? 1.0f : 0.0f, delays);
        if (n == 0)
            first = y;
        energy += (double) y * y;
    }
    EXPECT_NEAR (first, std::pow (0.62f, 4.0f), 1e-6f); // each stage passes -0.62 of the input at once
    // An allpass keeps the energy of the impulse; the long run lets its tail die out first.
    EXPECT_NEAR (energy, 1.0, 1e-3);

    chain.clear();
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ (chain.process (0.0f, delays), 0.0f);
}
