#ifndef FLTARRAY_H
#define FLTARRAY_H

#include "geometry/FltMatrix.h"

// The column vector of the geometry library: a matrix of n x 1 by convention. The shape is
// not enforced: an array copied from a matrix keeps the matrix's shape, and every operation
// then works on all its elements in storage order.
class FltArray : public FltMatrix {
public:
    FltArray() = default;
    // n x 1 with unset elements; 0 gives the empty array.
    explicit FltArray(int n);
    FltArray(const FltArray& a) = default;
    FltArray(const FltMatrix& m);
    // Takes the temporary's array over, without a copy.
    FltArray(ReturnFltArray&& a);
    FltArray(ReturnFltMatrix&& m);
    // A copy of column c of m.
    FltArray(const FltMatrix& m, int c);
    // Column c of the integer matrix, converted to doubles.
    FltArray(const IntMatrix& m, int c);

    FltArray& operator=(const FltArray& a);
    FltArray& operator=(const FltMatrix& m);
    // Exchanges arrays with the temporary.
    FltArray& operator=(ReturnFltArray&& a);
    FltArray& operator=(ReturnFltMatrix&& m);

    // n x 1; the contents stay only when the size does not change.
    void Resize(int n) { FltMatrix::Resize(n, 1); }

    // Elements first..last, clipped at the end: rows of a column, else columns of row 0, so
    // that a row stays a row.
    ReturnFltArray GetSubArray(int first, int last) const;
    // Copies a in from element k; what falls past the end is dropped.
    FltArray& SetSubArray(int k, const FltMatrix& a);

    // The first of equal extremes wins; an empty array gives a null element, the index -1
    // and the value NaN.
    void MaxElement(double** element);
    void MinElement(double** element);
    void MaxAbsElement(double** element);
    double Max() const;
    double Max(int& index) const;
    double Min() const;
    double Min(int& index) const;
    // The element of largest magnitude, with its sign.
    double MaxAbs() const;
    double MaxAbs(int& index) const;

    double Sum() const;
    double Mean() const;
    // Population deviation: divided by the element count.
    double StdDev() const;
    double Rms() const;
    double Norm() const;

    // start, start + step, ... up to end, each computed from its index; no tolerance, so an
    // end that the steps reach only up to rounding may be missed. A zero or NaN step, or an
    // end behind the start, gives the empty array.
    static ReturnFltArray Range(double start, double step, double end);
    // A copy of m, shape kept, with its elements in ascending storage order (heap sort).
    static ReturnFltArray Sort(const FltMatrix& m);

private:
    int IndexOfMax() const;
    int IndexOfMin() const;
    int IndexOfMaxAbs() const;
    double ValueAt(int index) const;
    double SumOfSquares() const;
};

// The returned temporary of arrays: built from the producing operation's local, it takes the
// local's array over and leaves the local empty; an array or matrix built or assigned from
// it takes the array in turn.
class ReturnFltArray : public FltArray {
public:
    explicit ReturnFltArray(FltMatrix& local) { TakeOver(local); }
    ReturnFltArray(ReturnFltArray&& other) { TakeOver(other); }
};

#endif
