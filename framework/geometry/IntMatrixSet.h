#ifndef INTMATRIXSET_H
#define INTMATRIXSET_H

#include "geometry/IntMatrix.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

// A fixed-length array of integer matrices, its length chosen when the set is built.
class IntMatrixSet {
public:
    // count 0 x 0 matrices.
    explicit IntMatrixSet(int count = 0);
    // count matrices of rows x cols, elements unset.
    IntMatrixSet(int count, int rows, int cols);
    IntMatrixSet(const IntMatrixSet& other);
    // Reads the set text (ReadText).
    explicit IntMatrixSet(std::istream& in);
    IntMatrixSet& operator=(const IntMatrixSet& other);
    ~IntMatrixSet();

    int GetNumberOfMatrices() const { return count_; }
    // The index is not checked.
    IntMatrix& GetMatrix(int i) { return elements_[i]; }
    const IntMatrix& GetMatrix(int i) const { return elements_[i]; }
    IntMatrix& operator[](int i) { return elements_[i]; }
    const IntMatrix& operator[](int i) const { return elements_[i]; }

    // Rows 0..M.rows - 1 of column k of each element i take column i of M. False, with
    // nothing changed, unless M has at least count columns and every element at least
    // M.rows rows and more than k columns.
    bool SetColumn(const IntMatrix& M, int k);

    // [A; (line end) B] with each element in the bracket notation.
    std::ostream& WriteText(std::ostream& out) const;
    // False on a malformed text, which leaves the empty set and fails the stream.
    bool ReadText(std::istream& in);

private:
    // Destroys the elements and creates count 0 x 0 ones.
    void Create(int count);

    int32_t count_ = 0;
    std::unique_ptr<IntMatrix[]> elements_;
};

std::ostream& operator<<(std::ostream& out, const IntMatrixSet& set);
std::istream& operator>>(std::istream& in, IntMatrixSet& set);

#endif
