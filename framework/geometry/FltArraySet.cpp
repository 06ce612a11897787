/*
 * Passes the base set a factory that makes FltArray elements, so that operator[] may downcast
 * them.
 */
#include "geometry/FltArraySet.h"

namespace {

FltMatrix* NewArray()
{
    return new FltArray;
}

}

FltArraySet::FltArraySet(int count)
    : FltMatrixSet(count, NewArray)
{
}

FltArraySet::FltArraySet(int count, int n)
    : FltMatrixSet(count, NewArray)
{
    for (int i = 0; i < GetNumberOfMatrices(); ++i)
        (*this)[i].Resize(n);
}
