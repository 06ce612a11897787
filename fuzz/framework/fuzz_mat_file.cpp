// The MAT-file reader on a file from outside, record after record. A record that reads writes
// out and reads back to the same name and elements.

#include "fuzz_support.h"
#include "geometry/FltMatrix.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void CheckRewrite(const FltMatrix& m, const char* name)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* out = open_memstream(&buffer, &length);
    fuzz::Check(out && m.WriteMatFile(out, name) == 1, "a record read does not write");
    // Closing flushes the stream; only then are buffer and length sure to cover the whole record
    // that is read back below.
    std::fclose(out);

    std::FILE* in = fmemopen(buffer, length, "rb");
    FltMatrix back;
    char* backName = nullptr;
    fuzz::Check(back.ReadMatFile(in, &backName) == 1, "a written record does not read back");
    fuzz::Check(std::strcmp(backName, name) == 0, "a record's name changes on writing");
    fuzz::Check(back.GetNumberOfRows() == m.GetNumberOfRows() && back.GetNumberOfColumns() == m.GetNumberOfColumns(),
                "a record's size changes on writing");
    // Elements are compared as bytes: a NaN matches itself, and 0.0 differs from -0.0, where ==
    // would say the opposite.
    for (int r = 0; r < m.GetNumberOfRows(); ++r) {
        for (int c = 0; c < m.GetNumberOfColumns(); ++c)
            fuzz::Check(std::memcmp(&back(r, c), &m(r, c), sizeof(double)) == 0, "an element changes on writing");
    }
    // The name is an array for delete[], while open_memstream allocates with malloc, so the buffer
    // needs free, once the stream reading it is closed.
    delete[] backName;
    std::fclose(in);
    std::free(buffer);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The cast only satisfies fmemopen's signature; mode "rb" never writes to the input.
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    FltMatrix m;
    char* name = nullptr;
    // Any result but 1 ends the loop without a failure, so only records that read are checked.
    while (m.ReadMatFile(file, &name) == 1)
        CheckRewrite(m, name);
    delete[] name;
    std::fclose(file);
    return 0;
}
