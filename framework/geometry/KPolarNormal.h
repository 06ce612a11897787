#ifndef KPOLARNORMAL_H
#define KPOLARNORMAL_H

#include <cmath>

// One pair of standard normal deviates by the polar method, from uniform integers 0..maxValue
// that draw() returns. The first is returned, its partner stored in *second.
//
// The uniform values are scaled by the generator's own maximum: a generator narrower than
// 31 bits (the C library's rand() has 15 on some platforms) would otherwise never leave the
// corner of the square, and the loop would never end. A pair at the very centre is drawn
// again, as the logarithm of 0 has no deviate.
template <class Draw>
double KPolarNormal(Draw&& draw, double maxValue, double* second)
{
    double u;
    double v;
    double s;
    do {
        u = 2.0 * draw() / maxValue - 1.0;
        v = 2.0 * draw() / maxValue - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    *second = f * u;
    return f * v;
}

#endif
