/*
 * Applies translations to point arrays by adding or subtracting the offset directly, without a
 * matrix product. Both point operators go through Moved, which differs between them only in the
 * sign; the operators on frames hand over to the general ones of Frame.
 */
#include "geometry/Translation.h"

namespace {

// A copy of P whose points (weight not 0) are moved by sign times t of tr.
ReturnVectorArray Moved(const Frame& tr, const VectorArray& P, double sign)
{
    // Working on a copy leaves P unchanged. With t = (1, 2, 3) and sign -1, the point (5, 5, 5, 1)
    // becomes (4, 3, 2, 1).
    VectorArray result(P);
    const double t[3] = {sign * tr(0, 3), sign * tr(1, 3), sign * tr(2, 3)};
    for (int i = 0; i < result.GetNumberOfPoints(); ++i)
        if (result(3, i) != 0.0)
            for (int r = 0; r < 3; ++r)
                result(r, i) += t[r];
    return ReturnVectorArray(result);
}

}

Translation::Translation(double x, double y, double z)
{
    // Only the offset is written; the rest stays the identity that the Frame constructor sets up.
    Translation& f = *this;
    f(0, 3) = x;
    f(1, 3) = y;
    f(2, 3) = z;
}

Translation::Translation(const VectorArray& P, int k)
    : Translation(P(0, k), P(1, k), P(2, k))
{
}

ReturnVectorArray operator*(const Translation& tr, const VectorArray& P)
{
    return Moved(tr, P, 1.0);
}

ReturnVectorArray InverseTimes(const Translation& tr, const VectorArray& P)
{
    return Moved(tr, P, -1.0);
}

ReturnFrame operator*(const Translation& tr, const Frame& b)
{
    // The cast selects the operator for two frames; without it this overload would call itself
    // without end. InverseTimes below needs it for the same reason.
    return static_cast<const Frame&>(tr) * b;
}

ReturnFrame InverseTimes(const Translation& tr, const Frame& b)
{
    return InverseTimes(static_cast<const Frame&>(tr), b);
}
