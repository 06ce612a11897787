/*
 * Builds sets of single points, with NewVector as the factory that makes the casts in VectorSet's
 * operator[] valid.
 */
#include "geometry/VectorSet.h"

namespace {

FltMatrix* NewVector()
{
    return new Vector;
}

}

VectorSet::VectorSet(int count)
    : VectorArraySet(count, NewVector)
{
}

VectorSet::VectorSet(int count, double w)
    : VectorArraySet(count, NewVector)
{
    for (int i = 0; i < GetNumberOfMatrices(); ++i)
        (*this)[i][3] = w;
}
