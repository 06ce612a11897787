/*
 * Owns its matrices in one array whose length is set by Create, which discards the old elements
 * first. ReadText collects an unknown number of matrices in FixedBlocks and swaps them into the
 * array once the closing bracket has been read, so a text that fails halfway leaves the set empty.
 */
#include "geometry/IntMatrixSet.h"

#include "geometry/FixedBlocks.h"
#include "geometry/MatrixText.h"

#include <cstddef>
#include <istream>

namespace {

// One set text holds at most kBlocks x kBlock matrices.
constexpr std::size_t kBlock = 1000;
constexpr std::size_t kBlocks = 10000;

}

IntMatrixSet::IntMatrixSet(int count)
{
    Create(count);
}

IntMatrixSet::IntMatrixSet(int count, int rows, int cols)
{
    Create(count);
    // Create makes 0 x 0 elements; each then takes over the array of a sized temporary by move
    // assignment.
    for (int i = 0; i < count_; ++i)
        elements_[i] = IntMatrix(rows, cols);
}

IntMatrixSet::IntMatrixSet(const IntMatrixSet& other)
{
    *this = other;
}

IntMatrixSet::IntMatrixSet(std::istream& in)
{
    // The result is dropped here, so a caller learns of a failure from the stream state.
    ReadText(in);
}

IntMatrixSet& IntMatrixSet::operator=(const IntMatrixSet& other)
{
    if (this == &other)
        return *this;
    Create(other.count_);
    for (int i = 0; i < count_; ++i)
        elements_[i] = other.elements_[i];
    return *this;
}

IntMatrixSet::~IntMatrixSet()
{
    Create(0);
}

void IntMatrixSet::Create(int count)
{
    elements_.reset();
    count_ = 0;
    if (count <= 0)
        return;
    elements_.reset(new IntMatrix[count]);
    count_ = count;
}

bool IntMatrixSet::SetColumn(const IntMatrix& M, int k)
{
    const int rows = M.GetRows();
    if (M.GetColumns() < count_ || k < 0)
        return false;
    // All elements are checked before the first write, so a refusal changes nothing. With three
    // elements and k = 1, columns 0, 1 and 2 of M go to column 1 of elements 0, 1 and 2.
    for (int i = 0; i < count_; ++i)
        if (elements_[i].GetRows() < rows || elements_[i].GetColumns() <= k)
            return false;
    for (int i = 0; i < count_; ++i)
        for (int r = 0; r < rows; ++r)
            elements_[i](r, k) = M(r, i);
    return true;
}

std::ostream& IntMatrixSet::WriteText(std::ostream& out) const
{
    return MatrixTextWriteSet(out, count_, [&](int i) { elements_[i].WriteText(out); });
}

bool IntMatrixSet::ReadText(std::istream& in)
{
    // A stream that is not good on entry leaves the present contents in place, unlike a fault
    // found later.
    if (!in.good())
        return false;
    Create(0);

    // Every fault of the text fails the stream: its state is the one error flag.
    FixedBlocks<IntMatrix> read(kBlock, kBlocks);
    MatrixTextExpectToken(in, KTextToken('['));
    if (in.good() && MatrixTextIsNotNextToken(in, KTextToken(']'))) {
        while (in.good()) {
            MatrixTextSkipBlanksAndComments(in);
            IntMatrix* slot = read.Next();
            if (!slot) {
                in.setstate(std::ios::failbit);
                break;
            }
            slot->ReadText(in);
            if (!in.good() || MatrixTextTakeSemicolonBeforeBracket(in) <= 0)
                break;
        }
    }
    MatrixTextExpectToken(in, KTextToken(']'));
    if (!in.good())
        return false;

    // The limit of 10000 x 1000 matrices keeps the count within int.
    Create(static_cast<int>(read.Count()));
    for (int i = 0; i < count_; ++i)
        elements_[i].Swap(read[i]);
    return true;
}

std::ostream& operator<<(std::ostream& out, const IntMatrixSet& set)
{
    return set.WriteText(out);
}

std::istream& operator>>(std::istream& in, IntMatrixSet& set)
{
    set.ReadText(in);
    return in;
}
