/*
 * Keeps an owned array of matrices and moves it to and from bracket text. Constructors, assignment
 * and reading build elements through Create, which drops the old ones and asks the set's factory
 * for new ones, so the elements of a derived set keep their class. Assignment copies values but
 * not the factory. Reading parses into temporary plain matrices first and swaps their contents
 * into the elements once the count is known.
 */
#include "geometry/FltMatrixSet.h"

#include "geometry/MatrixText.h"

#include <iostream>

namespace {

FltMatrix* NewMatrix()
{
    return new FltMatrix;
}

// A set text holds at most kChunks x kChunk matrices.
constexpr int kChunk = 128;
constexpr int kChunks = 14;

}

FltMatrixSet::FltMatrixSet(int count)
    : FltMatrixSet(count, NewMatrix)
{
}

FltMatrixSet::FltMatrixSet(int count, int rows, int cols)
    : FltMatrixSet(count, NewMatrix)
{
    // Runs over count_, not the argument: a negative count leaves the set empty, so nothing is
    // resized.
    for (int i = 0; i < count_; ++i)
        elements_[i]->Resize(rows, cols);
}

FltMatrixSet::FltMatrixSet(int count, ElementFactory create)
    : create_(create)
{
    Create(count);
}

FltMatrixSet::FltMatrixSet(const FltMatrixSet& other)
    : create_(other.create_)
{
    Create(other.count_);
    for (int i = 0; i < count_; ++i)
        *elements_[i] = *other.elements_[i];
}

FltMatrixSet::FltMatrixSet(std::istream& in)
    : create_(NewMatrix)
{
    ReadText(in);
}

FltMatrixSet& FltMatrixSet::operator=(const FltMatrixSet& other)
{
    // Create destroys the elements first, so copying a set onto itself would lose its values.
    if (this == &other)
        return *this;
    Create(other.count_);
    for (int i = 0; i < count_; ++i)
        *elements_[i] = *other.elements_[i];
    return *this;
}

void FltMatrixSet::Create(int count)
{
    elements_.reset();
    count_ = 0;
    if (count <= 0)
        return;
    elements_.reset(new std::unique_ptr<FltMatrix>[count]);
    for (int i = 0; i < count; ++i)
        elements_[i].reset(create_());
    // Set last, so that the set still counts as empty if the factory throws halfway.
    count_ = count;
}

int FltMatrixSet::SetMatrix(const FltMatrix& A, int elemIndex)
{
    if (elemIndex >= count_ || elemIndex < 0) {
        std::cerr << "elemIndex=" << elemIndex << std::endl;
        std::cerr << "Error FltMatrixSet::SetMatrix(const FltMatrix& A, LONGI int elemIndex) : illegal argument elemIndex"
                  << std::endl;
        return 0;
    }
    FltMatrix& element = *elements_[elemIndex];
    if (A.GetNumberOfRows() != element.GetNumberOfRows() || A.GetNumberOfColumns() != element.GetNumberOfColumns()) {
        std::cerr << "Error FltMatrixSet::SetMatrix(const FltMatrix& A, LONGI int elemIndex) : illegal size for argument A"
                  << std::endl;
        return 0;
    }
    element = A;
    return 1;
}

int FltMatrixSet::SetColumn(const FltMatrix& A, int k)
{
    if (A.GetNumberOfColumns() != count_)
        return 0;
    const int rows = A.GetNumberOfRows();
    for (int i = 0; i < count_; ++i) {
        FltMatrix& element = *elements_[i];
        // Checked per element, since sizes may differ within a set; an empty set therefore never
        // tests k.
        if (element.GetNumberOfRows() != rows || k < 0 || k >= element.GetNumberOfColumns())
            return 0;
        for (int r = 0; r < rows; ++r)
            element(r, k) = A(r, i);
    }
    return 1;
}

std::ostream& FltMatrixSet::WriteText(std::ostream& out) const
{
    return MatrixTextWriteSet(out, count_, [&](int i) { elements_[i]->WriteText(out); });
}

bool FltMatrixSet::ReadText(std::istream& in)
{
    if (!in.good())
        return false;
    Create(0);

    // Collected apart, since the count is known only at the end.
    std::unique_ptr<FltMatrix[]> chunks[kChunks];
    int read = 0;
    bool missingSeparator = false;
    MatrixTextExpectToken(in, KTextToken('['));
    if (in.good() && MatrixTextIsNotNextToken(in, KTextToken(']'))) {
        for (;;) {
            // The limit is 128 x 14 = 1792 matrices; one more fails the stream instead of indexing
            // past the last chunk.
            if (read == kChunk * kChunks) {
                in.setstate(std::ios::failbit);
                break;
            }
            // A chunk is allocated when its first matrix is due: matrix 300 goes to chunk 2, slot
            // 44.
            if (read % kChunk == 0)
                chunks[read / kChunk].reset(new FltMatrix[kChunk]);
            MatrixTextSkipBlanksAndComments(in);
            chunks[read / kChunk][read % kChunk].ReadText(in);
            ++read;
            if (!in.good())
                break;
            if (MatrixTextIsNextToken(in, KTextToken(';'))) {
                MatrixTextExpectToken(in, KTextToken(';'));
            } else if (MatrixTextIsNextToken(in, KTextToken(']'))) {
                break;
            } else {
                // Reading goes on as if the separator were there; if the rest reads well, the
                // matrices are kept and the flag alone makes the result false.
                missingSeparator = true;
                in.clear();
            }
        }
    }
    MatrixTextExpectToken(in, KTextToken(']'));
    if (!in.good())
        return false;

    Create(read);
    for (int i = 0; i < read; ++i)
        elements_[i]->Swap(chunks[i / kChunk][i % kChunk]);
    return !missingSeparator;
}

std::ostream& operator<<(std::ostream& out, const FltMatrixSet& set)
{
    return set.WriteText(out);
}

std::istream& operator>>(std::istream& in, FltMatrixSet& set)
{
    set.ReadText(in);
    return in;
}
