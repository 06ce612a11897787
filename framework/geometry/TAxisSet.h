#ifndef TAXISSET_H
#define TAXISSET_H

#include "geometry/TAxis.h"
#include "geometry/Vector.h"
#include "geometry/VectorArraySet.h"

// A fixed-size set of axes, each the z axis through the origin when the set is built.
class TAxisSet : public VectorArraySet {
public:
    explicit TAxisSet(int count = 0);

    // The index is not checked.
    TAxis& GetAxis(int i) { return static_cast<TAxis&>(GetMatrix(i)); }
    const TAxis& GetAxis(int i) const { return static_cast<const TAxis&>(GetMatrix(i)); }
    TAxis& operator[](int i) { return GetAxis(i); }
    const TAxis& operator[](int i) const { return GetAxis(i); }

    // The point nearest to every usable axis in the least-squares sense, weight 1; an axis
    // whose point has weight 0 is not used. 1 when the solve succeeded; 0 when it failed
    // (out is then what the solve produced) or no axis is usable (out is then the origin).
    int CommonPoint(Vector& out) const;
    // The axis through the common point along the normalised sum of the directions, which
    // are not aligned first: opposite directions cancel, and a zero sum stays zero.
    TAxis MeanAxis() const;
};

#endif
