#ifndef PROPERROTATION_H
#define PROPERROTATION_H

#include "geometry/FltMatrix.h"

// R = U V' from the decomposition H = U S V' of a 2 x 2 or 3 x 3 H, the rotation nearest to
// H. With correct set (H is a reflection, or a singular value too small to fix the last
// axis) the last column of U and that of V are each negated where their determinant is
// negative, so that R is proper. False when R is not a rotation within 1e-5 in its
// determinant (also for NaN): nothing usable came out of H.
bool ProperRotation(FltMatrix& U, FltMatrix& V, bool correct, FltMatrix& R);

#endif
