// The scale rows; "All notes" is row 0 and the fallback for unknown indices.
#include "ScaleTable.h"

namespace
{
// Answers for a scale index, from one fixed table, with the scale's notes or its name; both go
// through rowFor, so they agree on every index.
struct ScaleRow
{
    const char* name;
    int32_t count;
    int32_t notes[12];
};

constexpr ScaleRow kRows[ScaleTable::kNumScales] = {
    { "All notes", 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "Major", 7, { 0, 2, 4, 5, 7, 9, 11 } },
    { "Minor", 7, { 0, 2, 3, 5, 7, 8, 10 } },
    { "Dorian", 7, { 0, 2, 3, 5, 7, 9, 10 } },
    { "Mixolydian", 7, { 0, 2, 4, 5, 7, 9, 10 } },
    { "Harmonic minor", 7, { 0, 2, 3, 5, 7, 8, 11 } },
    { "Major pentatonic", 5, { 0, 2, 4, 7, 9 } },
    { "Minor pentatonic", 5, { 0, 3, 5, 7, 10 } },
    { "Blues", 6, { 0, 3, 5, 6, 7, 10 } },
};

const ScaleRow& rowFor (int scaleIndex) noexcept
{
    return kRows[(scaleIndex >= 1 && scaleIndex < ScaleTable::kNumScales) ? scaleIndex : 0];
}
} // namespace

ScaleNotes ScaleTable::notes (int scaleIndex) noexcept
{
    const auto& row = rowFor (scaleIndex);
    ScaleNotes result;
    result.count = row.count;
    // Slots past a short row's notes would read as 0, so they take their own index instead: Blues
    // has 6 notes, so slots 6 to 11 hold 6 to 11.
    for (int k = 0; k < 12; ++k)
        result.notes[(size_t) k] = k < row.count ? row.notes[k] : k;
    return result;
}

const char* ScaleTable::name (int scaleIndex) noexcept
{
    return rowFor (scaleIndex).name;
}
