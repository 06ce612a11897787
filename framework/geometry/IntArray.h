#ifndef INTARRAY_H
#define INTARRAY_H

#include "geometry/IntMatrix.h"

class FltMatrix;

// The one-column form of IntMatrix: n x 1 by convention, its length rows x cols.
class IntArray : public IntMatrix {
public:
    IntArray() = default;
    // n x 1 with unset elements; 0 gives the 0 x 1 array.
    explicit IntArray(int n);
    // Column c of the matrix.
    IntArray(const IntMatrix& m, int c);
    // Column c of the matrix, each element its floor.
    IntArray(const FltMatrix& m, int c);

    // Rows first..last of column 0, the upper limit clipped to the last row.
    IntArray GetSubArray(int first, int last) const;
    // Copies a in from row k; what falls past the end is dropped.
    IntArray& SetSubArray(int k, const IntMatrix& a);

private:
    explicit IntArray(IntMatrix&& m);
};

#endif
