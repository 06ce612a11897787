#ifndef VECTORSET_H
#define VECTORSET_H

#include "geometry/Vector.h"
#include "geometry/VectorArraySet.h"

// A set of vectors: each element is one 4 x 1 point.
class VectorSet : public VectorArraySet {
public:
    // count points (0, 0, 0, 1).
    explicit VectorSet(int count = 0);
    // count points (0, 0, 0, w).
    VectorSet(int count, double w);

    // The index is not checked.
    Vector& operator[](int i) { return static_cast<Vector&>(GetMatrix(i)); }
    const Vector& operator[](int i) const { return static_cast<const Vector&>(GetMatrix(i)); }
};

#endif
