#ifndef TRANSLATION_H
#define TRANSLATION_H

#include "geometry/Frame.h"

// A frame built as a pure translation; it differs from Frame only by its constructors.
class Translation : public Frame {
public:
    // The identity.
    Translation() = default;
    Translation(double x, double y, double z);
    // x, y and z of column k of P; w stays 1.
    Translation(const VectorArray& P, int k);
};

// P with t added to (or, for InverseTimes, subtracted from) every column whose weight is not
// 0; directions are copied unchanged, and only column 3 of the translation is read.
ReturnVectorArray operator*(const Translation& tr, const VectorArray& P);
ReturnVectorArray InverseTimes(const Translation& tr, const VectorArray& P);
// A translation times a frame is the general product, as for any frame.
ReturnFrame operator*(const Translation& tr, const Frame& b);
ReturnFrame InverseTimes(const Translation& tr, const Frame& b);

#endif
