// The bracket text notation of FltMatrix: [1, 2.5, -3;
//  4, 5, 6]   and, transposed, the same text followed by an apostrophe.
#include "geometry/FltMatrix.h"

#include "geometry/MatrixText.h"

#include <algorithm>
#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>

namespace {

constexpr std::size_t kFirstBlock = 128;
constexpr int kFirstRowBlocks = 13;
constexpr int kRowBlocks = 14;

// Numbers collected while the size of the matrix is not yet known, in blocks of doubling
// size, so that nothing read is moved before the matrix is built. The block count bounds
// what one text can make the reader allocate.
class NumberBlocks {
public:
    NumberBlocks(std::size_t firstBlock, int maxBlocks)
        : firstBlock_(firstBlock)
        , maxBlocks_(maxBlocks)
    {
    }

    // False when every block is full.
    bool Push(double x)
    {
        if (used_ == capacity_) {
            if (blocks_ == maxBlocks_)
                return false;
            capacity_ = firstBlock_ << blocks_;
            block_[blocks_++].reset(new double[capacity_]);
            used_ = 0;
        }
        block_[blocks_ - 1][used_++] = x;
        ++count_;
        return true;
    }

    std::size_t Count() const { return count_; }

    // f(x) for the first n numbers, in reading order.
    template <class F>
    void ForEach(std::size_t n, F f) const
    {
        for (int b = 0; b < blocks_ && n > 0; ++b) {
            const std::size_t size = std::min(n, firstBlock_ << b);
            for (std::size_t i = 0; i < size; ++i)
                f(block_[b][i]);
            n -= size;
        }
    }

private:
    std::unique_ptr<double[]> block_[kRowBlocks];
    std::size_t firstBlock_;
    int maxBlocks_;
    int blocks_ = 0;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::size_t count_ = 0;
};

// Reads one number and takes the separator after it. Returns the separator, or 0 when the
// number cannot be read or kept, or the separator is none of ",", ";" and "]" (the stream
// then fails).
int ReadNumber(std::istream& in, NumberBlocks& numbers)
{
    MatrixTextSkipper(in);
    double x;
    if (!(in >> x))
        return 0;
    if (!numbers.Push(x)) {
        in.setstate(std::ios::failbit);
        return 0;
    }
    MatrixTextSkipper(in);
    const int c = in.get();
    if (c == ',' || c == ';' || c == ']')
        return c;
    in.setstate(std::ios::failbit);
    return 0;
}

}

FltMatrix::FltMatrix(std::istream& in)
{
    ReadText(in);
}

std::ostream& FltMatrix::WriteText(std::ostream& out) const
{
    return MatrixTextWriteMatrix(out, rows_, columns_, ", ", [&](int r, int c) { out << (*this)(r, c); });
}

bool FltMatrix::ReadText(std::istream& in)
{
    if (!in.good())
        return false;
    Allocate(0, 0);
    MatrixTextExpectToken(in, KTextToken('['));
    if (in.fail())
        return false;
    MatrixTextSkipper(in);
    if (in.peek() == ']') {
        in.get();
        return true;
    }

    // Text rows become matrix rows, or matrix columns for a transposed text.
    auto build = [this](const NumberBlocks& numbers, int rows, int cols, bool transposed) {
        const std::size_t n = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
        if (transposed) {
            Allocate(cols, rows);
            double* e = elements_.get();
            numbers.ForEach(n, [&e](double x) { *e++ = x; });
        } else {
            Allocate(rows, cols);
            double* e = elements_.get();
            int r = 0;
            int c = 0;
            numbers.ForEach(n, [&](double x) {
                e[static_cast<std::size_t>(c) * rows + r] = x;
                if (++c == cols) {
                    c = 0;
                    ++r;
                }
            });
        }
    };

    // The first row alone tells the column count; a failure in it leaves the empty matrix.
    NumberBlocks first(kFirstBlock, kFirstRowBlocks);
    int separator;
    while ((separator = ReadNumber(in, first)) == ',') {
    }
    if (separator == 0)
        return false;
    const int cols = static_cast<int>(first.Count());
    int rows = 1;

    NumberBlocks all(static_cast<std::size_t>(cols) * (kFirstBlock / cols + 1), kRowBlocks);
    const NumberBlocks* numbers = &first;
    if (separator == ';') {
        first.ForEach(cols, [&all](double x) { all.Push(x); });
        numbers = &all;
        bool more = true;
        while (more) {
            for (int c = 0; c < cols; ++c) {
                const bool last = c == cols - 1;
                separator = ReadNumber(in, all);
                if (separator == 0 || (separator == ',') == last) {
                    // The complete rows read so far stay, unless the stream broke down.
                    in.setstate(std::ios::failbit);
                    if (!in.bad())
                        build(all, rows, cols, false);
                    return false;
                }
                if (last) {
                    ++rows;
                    more = separator == ';';
                }
            }
        }
    }

    // A matrix at the very end of a text is a success.
    MatrixTextSkipper(in);
    bool transposed = false;
    if (in.eof()) {
        in.clear();
    } else if (in.peek() == '\'') {
        in.get();
        transposed = true;
    }
    build(*numbers, rows, cols, transposed);
    return !in.fail();
}

std::ostream& operator<<(std::ostream& out, const FltMatrix& A)
{
    return A.WriteText(out);
}

std::istream& operator>>(std::istream& in, FltMatrix& A)
{
    A.ReadText(in);
    return in;
}
