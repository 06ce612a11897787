#ifndef FLTMATRIXSET_H
#define FLTMATRIXSET_H

#include "geometry/FltMatrix.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

// A fixed-length array of matrices, its length chosen when the set is built. The sets of
// arrays, point arrays and frames build on it and create their elements as their own class.
class FltMatrixSet {
public:
    explicit FltMatrixSet(int count = 0);
    // Elements of unset values.
    FltMatrixSet(int count, int rows, int cols);
    FltMatrixSet(const FltMatrixSet& other);
    // Reads the bracket text notation of a set.
    explicit FltMatrixSet(std::istream& in);
    FltMatrixSet& operator=(const FltMatrixSet& other);
    ~FltMatrixSet() = default;

    int GetNumberOfMatrices() const { return count_; }
    // The index is not checked.
    FltMatrix& GetMatrix(int i) { return *elements_[i]; }
    const FltMatrix& GetMatrix(int i) const { return *elements_[i]; }

    // Copies A into element elemIndex when the index is valid and the sizes agree; 1, else 0
    // with a complaint on the standard error stream.
    int SetMatrix(const FltMatrix& A, int elemIndex);
    // Column k of each element i takes column i of A; 1, else 0 at the first element that
    // does not fit (the elements before it keep their new columns).
    int SetColumn(const FltMatrix& A, int k);

    std::ostream& WriteText(std::ostream& out) const;
    bool ReadText(std::istream& in);

protected:
    // Every operation that creates elements creates them through this, so that the elements
    // of a derived set are objects of its element class.
    using ElementFactory = FltMatrix* (*)();
    FltMatrixSet(int count, ElementFactory create);

private:
    // Destroys the elements and creates count empty ones.
    void Create(int count);

    int32_t count_ = 0;
    std::unique_ptr<std::unique_ptr<FltMatrix>[]> elements_;
    ElementFactory create_;
};

std::ostream& operator<<(std::ostream& out, const FltMatrixSet& set);
std::istream& operator>>(std::istream& in, FltMatrixSet& set);

#endif
