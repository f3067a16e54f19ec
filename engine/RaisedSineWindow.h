// The shared sin² window of grains, voices, octave shifters and the glitter feedback.
#pragma once

#include <algorithm>
#include <array>

namespace vael::detail
{
constexpr int kRaisedSineIntervals = 4096;
using RaisedSineTable = std::array<float, kRaisedSineIntervals + 1>;

RaisedSineTable makeRaisedSineTable() noexcept;

// A function-local static of an inline function: one table for the program, filled once, thread-safely,
// by whichever thread asks first.
inline const RaisedSineTable& raisedSineTable() noexcept
{
    static const RaisedSineTable table = makeRaisedSineTable();
    return table;
}
} // namespace vael::detail

// x in [0, 1); a 4097-point table with linear interpolation. Inline, since every grain reads it every sample.
inline float raisedSineWindow (float x) noexcept
{
    using namespace vael::detail;
    const auto& table = raisedSineTable();
    const float scaled = (float) kRaisedSineIntervals * x;
    const int i = (int) std::clamp (scaled, 0.0f, (float) (kRaisedSineIntervals - 1));
    return table[(size_t) i] + (table[(size_t) (i + 1)] - table[(size_t) i]) * (scaled - (float) i);
}
