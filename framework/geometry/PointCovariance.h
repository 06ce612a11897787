#ifndef POINTCOVARIANCE_H
#define POINTCOVARIANCE_H

#include "geometry/FltMatrix.h"
#include "geometry/VectorArray.h"

// The sums that frame fits are built from, over x, y and z of point arrays. A mean whose x,
// y and z are all 0 centres nothing; any other mean is subtracted from every column whose
// weight is not 0 (directions stay as they are).

// C = the 3 x 3 covariance of P about m, divided by the number of points (the population
// covariance); the zero matrix for no points.
void PointCovariance(const VectorArray& P, const VectorArray& m, FltMatrix& C);
// H = the sum of (a - ma)(b - mb)' over the points, not divided; as many points of B are
// read as A has.
void PointCrossCovariance(const VectorArray& A, const VectorArray& ma, const VectorArray& B, const VectorArray& mb,
                          FltMatrix& H);

#endif
