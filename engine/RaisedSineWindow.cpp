// The raised-sine table and its interpolated lookup.
#include "RaisedSineWindow.h"

#include "SignalMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int kTableIntervals = 4096;

using Table = std::array<float, kTableIntervals + 1>;

// A function-local static: initialised once, thread-safely, by whichever thread asks first.
const Table& windowTable() noexcept
{
    static const Table table = [] {
        Table t {};
        for (int i = 0; i <= kTableIntervals; ++i)
        {
            const double s = std::sin (vael::kPiDouble * (double) i / (double) kTableIntervals);
            t[(size_t) i] = (float) (s * s);
        }
        return t;
    }();
    return table;
}
} // namespace

float raisedSineWindow (float x) noexcept
{
    const auto& table = windowTable();
    const float scaled = (float) kTableIntervals * x;
    const int i = (int) std::clamp (scaled, 0.0f, (float) (kTableIntervals - 1));
    return table[(size_t) i] + (table[(size_t) (i + 1)] - table[(size_t) i]) * (scaled - (float) i);
}
