/*
 * Builds and reads sets whose elements are point arrays. Each constructor gives the base set a
 * factory for its elements, and the unchecked casts in operator[] rely on that factory making
 * VectorArray objects or a class derived from it. Reading leaves the parsing to FltMatrixSet and
 * then checks and orients each element.
 */
#include "geometry/VectorArraySet.h"

#include <istream>

namespace {

FltMatrix* NewVectorArray()
{
    return new VectorArray;
}

}

VectorArraySet::VectorArraySet(int count)
    : FltMatrixSet(count, NewVectorArray)
{
}

VectorArraySet::VectorArraySet(int count, int n, double w)
    : FltMatrixSet(count, NewVectorArray)
{
    // One array is prepared and then copied into each element.
    const VectorArray array(n, w);
    for (int i = 0; i < GetNumberOfMatrices(); ++i)
        (*this)[i] = array;
}

VectorArraySet::VectorArraySet(std::istream& in)
    : FltMatrixSet(0, NewVectorArray)
{
    ReadText(in);
}

// Derived sets pass their own factory here to get elements of their own class.
VectorArraySet::VectorArraySet(int count, ElementFactory create)
    : FltMatrixSet(count, create)
{
}

bool VectorArraySet::ReadText(std::istream& in)
{
    if (!FltMatrixSet::ReadText(in))
        return false;
    for (int i = 0; i < GetNumberOfMatrices(); ++i) {
        FltMatrix& element = GetMatrix(i);
        const int rows = element.GetNumberOfRows();
        const int cols = element.GetNumberOfColumns();
        // Stops at the first element that does not fit; those before it have already been
        // transposed and stay in the set.
        if (rows != 4 && cols != 4 && element.GetNumberOfElements() != 0) {
            in.setstate(std::ios::failbit);
            return false;
        }
        // A 10 x 4 element becomes 4 x 10; a 4 x 4 one is kept as given.
        if (cols == 4 && rows > 4)
            element.Transpose();
    }
    return true;
}

std::istream& operator>>(std::istream& in, VectorArraySet& set)
{
    set.ReadText(in);
    return in;
}
