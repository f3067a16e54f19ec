// The scale rows; "All notes" is row 0 and the fallback for unknown indices.
#include "ScaleTable.h"

namespace
{
struct ScaleRow
{
    int32_t count;
    int32_t notes[12];
};

constexpr ScaleRow kRows[ScaleTable::kNumScales] = {
    { 12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } }, // All notes
    { 7, { 0, 2, 4, 5, 7, 9, 11 } },                   // Major
    { 7, { 0, 2, 3, 5, 7, 8, 10 } },                   // Minor
    { 7, { 0, 2, 3, 5, 7, 9, 10 } },                   // Dorian
    { 7, { 0, 2, 4, 5, 7, 9, 10 } },                   // Mixolydian
    { 7, { 0, 2, 3, 5, 7, 8, 11 } },                   // Harmonic minor
    { 5, { 0, 2, 4, 7, 9 } },                          // Major pentatonic
    { 5, { 0, 3, 5, 7, 10 } },                         // Minor pentatonic
    { 6, { 0, 3, 5, 6, 7, 10 } },                      // Blues
};
} // namespace

ScaleNotes ScaleTable::notes (int scaleIndex) noexcept
{
    const auto& row = kRows[(scaleIndex >= 1 && scaleIndex < kNumScales) ? scaleIndex : 0];
    ScaleNotes result;
    result.count = row.count;
    for (int k = 0; k < 12; ++k)
        result.notes[(size_t) k] = k < row.count ? row.notes[k] : k;
    return result;
}
