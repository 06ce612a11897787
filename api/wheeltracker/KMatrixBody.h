#ifndef KMATRIXBODY_H
#define KMATRIXBODY_H

#include "geometry/FltMatrix.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

// The two ways the wheel-tracker bodies lay out the doubles of a matrix, without its size:
// column order (all rows of column 0, then column 1 ...), which is the matrix's own storage
// order, and row order. The matrix must already have the size the body holds, and a caller
// that reads checks first that the body has that many doubles left.

inline void WriteColumnOrder(KMessageWriter& writer, const FltMatrix& m)
{
    for (int i = 0; i < m.GetNumberOfElements(); ++i)
        writer.WriteDouble(m[i]);
}

inline void ReadColumnOrder(KMessageReader& reader, FltMatrix& m)
{
    for (int i = 0; i < m.GetNumberOfElements(); ++i)
        reader.ReadDouble(m[i]);
}

inline void WriteRowOrder(KMessageWriter& writer, const FltMatrix& m)
{
    for (int r = 0; r < m.GetNumberOfRows(); ++r)
        for (int c = 0; c < m.GetNumberOfColumns(); ++c)
            writer.WriteDouble(m(r, c));
}

inline void ReadRowOrder(KMessageReader& reader, FltMatrix& m)
{
    for (int r = 0; r < m.GetNumberOfRows(); ++r)
        for (int c = 0; c < m.GetNumberOfColumns(); ++c)
            reader.ReadDouble(m(r, c));
}

#endif
