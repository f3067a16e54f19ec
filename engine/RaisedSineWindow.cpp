// The raised-sine table.
#include "RaisedSineWindow.h"

#include "SignalMath.h"

#include <cmath>

// Computes sin² over half a turn in double precision, including the end point that interpolation
// in the last interval reads.
vael::detail::RaisedSineTable vael::detail::makeRaisedSineTable() noexcept
{
    RaisedSineTable t {};
    for (int i = 0; i <= kRaisedSineIntervals; ++i)
    {
        const double s = std::sin (vael::kPiDouble * (double) i / (double) kRaisedSineIntervals);
        t[(size_t) i] = (float) (s * s);
    }
    return t;
}
