#ifndef INTARRAYSET_H
#define INTARRAYSET_H

#include "geometry/IntMatrixSet.h"

// A set of integer columns. Its elements are integer matrices of n x 1: they are read and
// written as IntMatrix, and IntArray (m, 0) gives the array form of one.
class IntArraySet : public IntMatrixSet {
public:
    // count 0 x 0 columns.
    explicit IntArraySet(int count = 0);
    // count columns of n x 1, elements unset.
    IntArraySet(int count, int n);
};

#endif
