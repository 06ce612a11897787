// The text forms of IntMatrix: the bracket notation [1,2,3;
//  4,5,6]  (an apostrophe after the bracket for the transpose), and the sized form that
// gives the counts first.
#include "geometry/IntMatrix.h"

#include "geometry/FixedBlocks.h"
#include "geometry/MatrixText.h"

#include <cstddef>
#include <istream>
#include <limits>
#include <ostream>
#include <vector>

namespace {

// One text holds at most kBlocks x kBlock integers.
constexpr std::size_t kBlock = 1000;
constexpr std::size_t kBlocks = 10000;

// A sized text is read in steps of this many values, so that its counts cannot make the
// reader allocate more than the text delivers.
constexpr std::size_t kSizedStep = 64 * 1024;

// Skips to the next element and reads it into the next slot; false when the stream is not
// good afterwards or every block is full (the stream then fails).
bool ReadElement(std::istream& in, FixedBlocks<int32_t>& values)
{
    MatrixTextSkipBlanksAndComments(in);
    int32_t* slot = values.Next();
    if (!slot) {
        in.setstate(std::ios::failbit);
        return false;
    }
    in >> *slot;
    return in.good();
}

}

IntMatrix::IntMatrix(std::istream& in)
{
    ReadText(in);
}

std::ostream& IntMatrix::WriteText(std::ostream& out) const
{
    return MatrixTextWriteMatrix(out, rows_, cols_, ",", [&](int r, int c) { out << (*this)(r, c); });
}

bool IntMatrix::ReadText(std::istream& in)
{
    if (!in.good())
        return false;
    Allocate(0, 0);

    // Every fault of the text fails the stream: its state is the one error flag.
    FixedBlocks<int32_t> values(kBlock, kBlocks);
    int rows = 0;
    int cols = 0;
    MatrixTextExpectToken(in, KTextToken('['));
    if (in.good() && MatrixTextIsNotNextToken(in, KTextToken(']'))) {
        // The first row tells the column count.
        while (ReadElement(in, values)) {
            ++cols;
            if (MatrixTextIsNotNextToken(in, KTextToken(',')))
                break;
            MatrixTextExpectToken(in, KTextToken(','));
        }
        if (in.good() && MatrixTextIsNotNextToken(in, KTextToken(';')) && MatrixTextIsNotNextToken(in, KTextToken(']')))
            in.setstate(std::ios::failbit);
        if (in.good())
            ++rows;
        // Every further row holds exactly as many.
        if (in.good() && MatrixTextIsNotNextToken(in, KTextToken(']'))) {
            MatrixTextExpectToken(in, KTextToken(';'));
            while (in.good()) {
                for (int c = 0; c < cols && in.good(); ++c) {
                    if (c > 0)
                        MatrixTextExpectToken(in, KTextToken(','));
                    if (in.good())
                        ReadElement(in, values);
                }
                if (!in.good())
                    break;
                ++rows;
                if (MatrixTextTakeSemicolonBeforeBracket(in) <= 0)
                    break;
            }
        }
    }
    MatrixTextExpectToken(in, KTextToken(']'));
    bool transposed = false;
    if (MatrixTextIsNextToken(in, KTextToken('\''))) {
        MatrixTextExpectToken(in, KTextToken('\''));
        transposed = true;
    }
    // A text that broke off anywhere, also after the last element, gives no matrix.
    if (!in.good())
        return false;

    // Typed rows become rows of the matrix, or its columns after the apostrophe.
    if (transposed) {
        Allocate(cols, rows);
        for (std::size_t k = 0; k < values.Count(); ++k)
            data_[k] = values[k];
    } else {
        Allocate(rows, cols);
        for (std::size_t k = 0; k < values.Count(); ++k)
            (*this)(static_cast<int>(k) / cols, static_cast<int>(k) % cols) = values[k];
    }
    return true;
}

bool IntMatrix::WriteSized(std::ostream& out) const
{
    out << '[' << rows_ << ' ' << cols_ << ' ' << std::endl;
    // A matrix of rows without columns holds nothing: its rows are not walked one by one.
    for (int r = 0; cols_ > 0 && r < rows_; ++r)
        for (int c = 0; c < cols_; ++c)
            out << (*this)(r, c) << '\n';
    out << ']';
    return out.good();
}

bool IntMatrix::ReadSized(std::istream& in)
{
    Allocate(0, 0);
    int32_t rows = 0;
    int32_t cols = 0;
    MatrixTextExpectToken(in, KTextToken('['));
    in >> rows >> cols;
    if (!in.good())
        return false;
    const int64_t count = static_cast<int64_t>(rows) * cols;
    if (rows < 0 || cols < 0 || count > std::numeric_limits<int32_t>::max()) {
        in.setstate(std::ios::failbit);
        return false;
    }

    std::vector<int32_t> values;
    values.reserve(static_cast<std::size_t>(std::min<int64_t>(count, kSizedStep)));
    for (int64_t i = 0; i < count; ++i) {
        int32_t x;
        if (!(in >> x))
            return false;
        values.push_back(x);
    }
    MatrixTextExpectToken(in, KTextToken(']'));
    if (!in.good())
        return false;

    Allocate(rows, cols);
    for (int64_t i = 0; i < count; ++i)
        (*this)(static_cast<int>(i / cols), static_cast<int>(i % cols)) = values[i];
    return true;
}

std::ostream& operator<<(std::ostream& out, const IntMatrix& A)
{
    return A.WriteText(out);
}

std::istream& operator>>(std::istream& in, IntMatrix& A)
{
    A.ReadText(in);
    return in;
}
