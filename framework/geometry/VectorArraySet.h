#ifndef VECTORARRAYSET_H
#define VECTORARRAYSET_H

#include "geometry/FltMatrixSet.h"
#include "geometry/VectorArray.h"

#include <iosfwd>

// A set of point arrays: every element the set creates, also by copying or reading, is a
// VectorArray (or the element class of a derived set).
class VectorArraySet : public FltMatrixSet {
public:
    // count empty point arrays.
    explicit VectorArraySet(int count = 0);
    // count arrays of 4 x n with weights w (x, y and z at 0).
    VectorArraySet(int count, int n, double w);
    // Reads the set text (ReadText).
    explicit VectorArraySet(std::istream& in);

    // The index is not checked.
    VectorArray& operator[](int i) { return static_cast<VectorArray&>(GetMatrix(i)); }
    const VectorArray& operator[](int i) const { return static_cast<const VectorArray&>(GetMatrix(i)); }

    // Reads a set in the bracket notation. Every element must be empty or have 4 rows or 4
    // columns, else the stream fails; an element given as n x 4 with n > 4 is transposed.
    // Weights are not checked.
    bool ReadText(std::istream& in);

protected:
    VectorArraySet(int count, ElementFactory create);
};

std::istream& operator>>(std::istream& in, VectorArraySet& set);

#endif
