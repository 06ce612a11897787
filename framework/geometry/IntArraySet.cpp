/*
 * Fixes the column count at 1 and leaves the rest to IntMatrixSet.
 */
#include "geometry/IntArraySet.h"

IntArraySet::IntArraySet(int count)
    : IntMatrixSet(count)
{
}

IntArraySet::IntArraySet(int count, int n)
    : IntMatrixSet(count, n, 1)
{
}
