#ifndef FIXEDBLOCKS_H
#define FIXEDBLOCKS_H

#include <cstddef>
#include <memory>

// Values collected by a text reader while their number is not yet known: fixed blocks, so
// that nothing read is moved before the result is built, and a bounded number of them, so
// that one text cannot make the reader allocate without limit. The table of blocks is
// allocated once, with the first value.
template <class T>
class FixedBlocks {
public:
    FixedBlocks(std::size_t blockSize, std::size_t maxBlocks)
        : blockSize_(blockSize)
        , maxBlocks_(maxBlocks)
    {
    }

    // The next free slot, default-constructed; null when every block is full.
    T* Next()
    {
        if (count_ == blockSize_ * maxBlocks_)
            return nullptr;
        if (!table_)
            table_.reset(new std::unique_ptr<T[]>[maxBlocks_]);
        const std::size_t block = count_ / blockSize_;
        if (!table_[block])
            table_[block].reset(new T[blockSize_]);
        return &table_[block][count_++ % blockSize_];
    }

    std::size_t Count() const { return count_; }
    T& operator[](std::size_t i) { return table_[i / blockSize_][i % blockSize_]; }

private:
    std::size_t blockSize_;
    std::size_t maxBlocks_;
    std::size_t count_ = 0;
    std::unique_ptr<std::unique_ptr<T[]>[]> table_;
};

#endif
