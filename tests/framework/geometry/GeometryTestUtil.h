#ifndef GEOMETRYTESTUTIL_H
#define GEOMETRYTESTUTIL_H

#include "geometry/FltMatrix.h"
#include "geometry/VectorArray.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

// A matrix from its rows: M({{1, 2}, {3, 4}}).
inline FltMatrix M(std::initializer_list<std::initializer_list<double>> rows)
{
    const int r = static_cast<int>(rows.size());
    const int c = r > 0 ? static_cast<int>(rows.begin()->size()) : 0;
    FltMatrix m(r, c);
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (double x : row)
            m(i, j++) = x;
        ++i;
    }
    return m;
}

// A point array from its points, each given as (x, y, z, w).
inline VectorArray Points(std::initializer_list<std::initializer_list<double>> points)
{
    FltMatrix m = M(points);
    m.Transpose();
    return VectorArray(m);
}

// The elements in storage order.
inline std::vector<double> Elements(const FltMatrix& m)
{
    return std::vector<double>(m.GetElements(), m.GetElements() + m.GetNumberOfElements());
}

inline std::string Shape(const FltMatrix& m)
{
    return std::to_string(m.GetNumberOfRows()) + "x" + std::to_string(m.GetNumberOfColumns());
}

inline std::string Text(const FltMatrix& m)
{
    std::ostringstream out;
    m.WriteText(out);
    return out.str();
}

#endif
