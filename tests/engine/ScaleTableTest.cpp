/*
 * Pins the rows of ScaleTable, its answer to indices it does not have, and its names. Each row has
 * twelve entries: the first count hold the scale's semitones above the root, and the rest hold
 * their own index.
 */
#include "ScaleTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> rowOf (const ScaleNotes& s) { return { s.notes.begin(), s.notes.end() }; }
const std::vector<int> kChromatic { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
} // namespace

TEST (ScaleTable, RowsHoldTheScaleThenTheirOwnIndices)
{
    struct Case { int index; int count; std::vector<int> notes; };
    // Major has a count of 7, so entries 0 to 6 are its notes and entries 7 to 11 simply hold 7 to
    // 11.
    const Case cases[] = {
        { 0, 12, kChromatic },
        { 1, 7, { 0, 2, 4, 5, 7, 9, 11, 7, 8, 9, 10, 11 } },
        { 2, 7, { 0, 2, 3, 5, 7, 8, 10, 7, 8, 9, 10, 11 } },
        { 3, 7, { 0, 2, 3, 5, 7, 9, 10, 7, 8, 9, 10, 11 } },
        { 4, 7, { 0, 2, 4, 5, 7, 9, 10, 7, 8, 9, 10, 11 } },
        { 5, 7, { 0, 2, 3, 5, 7, 8, 11, 7, 8, 9, 10, 11 } },
        { 6, 5, { 0, 2, 4, 7, 9, 5, 6, 7, 8, 9, 10, 11 } },
        { 7, 5, { 0, 3, 5, 7, 10, 5, 6, 7, 8, 9, 10, 11 } },
        { 8, 6, { 0, 3, 5, 6, 7, 10, 6, 7, 8, 9, 10, 11 } },
    };
    for (const auto& c : cases)
    {
        const auto s = ScaleTable::notes (c.index);
        EXPECT_EQ (s.count, c.count) << "scale " << c.index;
        EXPECT_EQ (rowOf (s), c.notes) << "scale " << c.index;
    }
}

TEST (ScaleTable, IndicesOutsideTheTableGiveTheChromaticRow)
{
    // Just past each end, then the extremes of int. The smallest is written as a subtraction
    // because 2147483648 does not fit in an int.
    for (int index : { -1, 9, 100, -2147483647 - 1, 2147483647 })
    {
        const auto s = ScaleTable::notes (index);
        EXPECT_EQ (s.count, 12) << index;
        EXPECT_EQ (rowOf (s), kChromatic) << index;
        EXPECT_STREQ (ScaleTable::name (index), "All notes") << index;
    }
}

TEST (ScaleTable, NamesInIndexOrder)
{
    const char* expected[] = { "All notes", "Major", "Minor", "Dorian", "Mixolydian", "Harmonic minor",
                               "Major pentatonic", "Minor pentatonic", "Blues" };
    for (int i = 0; i < ScaleTable::kNumScales; ++i)
        EXPECT_STREQ (ScaleTable::name (i), expected[i]) << i;
}
