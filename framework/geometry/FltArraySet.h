#ifndef FLTARRAYSET_H
#define FLTARRAYSET_H

#include "geometry/FltArray.h"
#include "geometry/FltMatrixSet.h"

// A set of arrays: every element the set creates, also by copying or reading, is a FltArray.
class FltArraySet : public FltMatrixSet {
public:
    explicit FltArraySet(int count = 0);
    // count arrays of n x 1, elements unset.
    FltArraySet(int count, int n);

    // The index is not checked.
    FltArray& operator[](int i) { return static_cast<FltArray&>(GetMatrix(i)); }
    const FltArray& operator[](int i) const { return static_cast<const FltArray&>(GetMatrix(i)); }
};

#endif
