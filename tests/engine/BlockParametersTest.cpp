/*
 * Pins the values a default-built BlockParameters starts with, and the rule by which snapTo
 * replaces a value close to its target with the target itself.
 */
#include "BlockParameters.h"

#include <gtest/gtest.h>

TEST (BlockParameters, DefaultsAreTheParameterDefaults)
{
    const BlockParameters p;
    EXPECT_FLOAT_EQ (p.glitter, 0.6f);
    EXPECT_FLOAT_EQ (p.swirl, 0.4f);
    EXPECT_FLOAT_EQ (p.bloom, 0.6f);
    EXPECT_EQ (p.tail, 1);
    EXPECT_FLOAT_EQ (p.mix, 0.4f);
    EXPECT_FALSE (p.freeze);
    EXPECT_EQ (p.echoTime, 3);
    EXPECT_EQ (p.ghostSwell, 1);
    EXPECT_EQ (p.echo + p.shimmer + p.deep + p.ghost, 0.0f);
    EXPECT_DOUBLE_EQ (p.bpm, 120.0);
    EXPECT_DOUBLE_EQ (p.barLength, 4.0);
    EXPECT_FLOAT_EQ (p.outputGain, 1.0f);
    EXPECT_EQ (p.hoveredMoon, -1);
    EXPECT_EQ (p.pickMask, -1);
    EXPECT_TRUE (p.editorOpen);
    EXPECT_FLOAT_EQ (p.position, 0.25f);
    EXPECT_FLOAT_EQ (p.grainSize, 1.0f);
    EXPECT_FLOAT_EQ (p.grainShape, 0.5f);
    EXPECT_FLOAT_EQ (p.glideSpeed, 1.0f);
    EXPECT_FLOAT_EQ (p.noteAttack, 0.015f);
    EXPECT_FLOAT_EQ (p.noteRelease, 0.5f);
}

TEST (BlockParameters, SnapToPullsOnlyValuesStrictlyWithinTolerance)
{
    // 1.0015 is 0.0015 from 1 and snaps, while 1.003 is 0.003 away, beyond 0.002, and stays. The
    // negative value shows that the distance counts on both sides of the target.
    struct Case { float value, target, tolerance, expected; };
    const Case cases[] = {
        { 1.0015f, 1.0f, 0.002f, 1.0f },
        { 1.003f, 1.0f, 0.002f, 1.003f },
        { 0.0151f, 0.015f, 0.0002f, 0.015f },
        { 0.0153f, 0.015f, 0.0002f, 0.0153f },
        { -0.0005f, 0.0f, 0.001f, 0.0f },
        { 0.25f, 0.0f, 0.001f, 0.25f },
    };
    // Compared exactly, because a snapped value must be the target itself and any other must come
    // back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ (snapTo (c.value, c.target, c.tolerance), c.expected) << c.value;
}
