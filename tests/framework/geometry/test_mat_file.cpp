/*
 * Checks that matrices are written to and read from Level 4 MAT records correctly, using bytes
 * assembled by hand as the reference. Record builds a record from the Put helpers, FileWith places
 * it in a temporary file ready for reading, and Contents takes back what the writer produced. The
 * tests share one ownership rule: the name passed to ReadMatFile must come from new[] or be null,
 * and whatever pointer comes back is released with delete[].
 */
#include "framework/geometry/GeometryTestUtil.h"
#include "geometry/FltMatrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// unique_ptr skips its deleter for a null pointer, so fclose is never called on one. Closing also
// removes a file made by tmpfile.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File FileWith(const Bytes& bytes)
{
    File file(std::tmpfile());
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // Goes back to the start for the reader; C also requires a reposition between writing and
    // reading the same stream.
    std::rewind(file.get());
    return file;
}

Bytes Contents(FILE* file)
{
    std::rewind(file);
    Bytes bytes;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

void PutInt32(Bytes& b, int32_t v)
{
    // Lowest byte first, whatever the host's order: -2 becomes FE FF FF FF. The unsigned cast
    // keeps sign bits out of the shift.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
}

void PutDouble(Bytes& b, double x)
{
    uint64_t u;
    std::memcpy(&u, &x, 8);
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<unsigned char>(u >> (8 * i)));
}

// A record written by hand from the Level 4 layout.
Bytes Record(int32_t rows, int32_t cols, int32_t nameLength, const std::string& name, const std::vector<double>& elements)
{
    Bytes b;
    PutInt32(b, 0);
    PutInt32(b, rows);
    PutInt32(b, cols);
    PutInt32(b, 0);
    // Ends a header of five 4-byte integers, 20 bytes. The length is passed apart from the name so
    // that a record can lie about it.
    PutInt32(b, nameLength);
    b.insert(b.end(), name.begin(), name.end());
    for (double x : elements)
        PutDouble(b, x);
    return b;
}

}

TEST(MatFile, WritesTheLevel4LayoutByteForByte)
{
    const FltMatrix m = M({{1.5, -2}, {0.25, 8}});
    File file(std::tmpfile());
    EXPECT_EQ(m.WriteMatFile(file.get(), "ab"), 1);
    // Elements go column by column, 1.5, 0.25, -2, 8, and the length 3 includes the terminating
    // zero.
    EXPECT_EQ(Contents(file.get()), Record(2, 2, 3, std::string("ab\0", 3), {1.5, 0.25, -2, 8}));
}

TEST(MatFile, RoundTripOfSeveralRecords)
{
    FltMatrix big(300, 40);
    for (int i = 0; i < big.GetNumberOfElements(); ++i)
        big[i] = i * 0.001 - 3;
    const FltMatrix records[] = {M({{1, 2, 3}, {4, 5, 6}}), FltMatrix(), big, M({{-0.0}})};
    File file(std::tmpfile());
    for (const FltMatrix& m : records)
        m.WriteMatFile(file.get(), "matrix");
    std::rewind(file.get());

    // Allocated with new[] because each read releases the name it is given and stores a new one.
    char* name = new char[4] {'o', 'l', 'd', '\0'};
    for (const FltMatrix& expected : records) {
        // Starts with a different shape, so even the empty record has to replace it.
        FltMatrix m(2, 2);
        ASSERT_EQ(m.ReadMatFile(file.get(), &name), 1);
        EXPECT_EQ(Shape(m), Shape(expected));
        EXPECT_EQ(m, expected);
        EXPECT_STREQ(name, "matrix");
    }
    delete[] name;
}

TEST(MatFile, MalformedOrTruncatedRecordsFailWithoutOverrun)
{
    const Bytes good = Record(2, 3, 2, std::string("m\0", 2), {1, 2, 3, 4, 5, 6});
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
        bool unchanged;        // the matrix as before; otherwise empty after a failure
        const char* nameRead;  // what the caller's name pointer receives
    };
    // The cuts follow the layout: 19 bytes end inside the header, 21 after one of the two name
    // bytes. 65536 * 65536 is 2^32, which wraps to 0 in 32 bits, while 40000 * 40000 fits but
    // would need 12.8 GB.
    const Case cases[] = {
        {"empty file", {}, 0, true, "q"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 19), 0, true, "q"},
        {"cut in the name", Bytes(good.begin(), good.begin() + 21), 0, false, nullptr},
        {"cut in the elements", Bytes(good.begin(), good.end() - 1), 0, false, "m"},
        {"negative rows", Record(-1, 3, 2, std::string("m\0", 2), {}), 0, false, nullptr},
        {"negative name length", Record(1, 1, -5, "", {1}), 0, false, nullptr},
        {"element count beyond 32 bits", Record(65536, 65536, 1, std::string(1, '\0'), {1, 2}), 0, false, nullptr},
        {"counts far beyond the file", Record(40000, 40000, 1, std::string(1, '\0'), {1, 2}), 0, false, ""},
        {"name far beyond the file", Record(1, 1, 0x7fffffff, "abc", {}), 0, false, nullptr},
        {"whole record", good, 1, false, "m"},
        {"zero rows", Record(0, 4, 1, std::string(1, '\0'), {}), 1, false, ""},
    };
    for (const Case& c : cases) {
        File file = FileWith(c.bytes);
        FltMatrix m = M({{9}});
        // Any name the caller held is released once a header was read (leaks show under ASan).
        char* name = new char[2] {'q', '\0'};
        EXPECT_EQ(m.ReadMatFile(file.get(), &name), c.result) << c.name;
        if (c.unchanged) {
            EXPECT_EQ(m, M({{9}})) << c.name;
        } else if (c.result == 0) {
            EXPECT_EQ(Shape(m), "0x0") << c.name;
        }
        if (c.nameRead == nullptr) {
            EXPECT_EQ(name, nullptr) << c.name;
        } else {
            EXPECT_STREQ(name, c.nameRead) << c.name;
        }
        delete[] name;
    }

    File file = FileWith(good);
    FltMatrix m;
    char* name = nullptr;
    ASSERT_EQ(m.ReadMatFile(file.get(), &name), 1);
    // The stored order 1 to 6 fills the columns in turn, so the first row reads 1, 3, 5.
    EXPECT_EQ(m, M({{1, 3, 5}, {2, 4, 6}}));
    EXPECT_STREQ(name, "m");
    delete[] name;
}

TEST(MatFile, NameWithoutItsTerminatorIsStillTerminated)
{
    // The declared length covers just the three letters, so the reader has to add the zero itself.
    File file = FileWith(Record(1, 1, 3, "xyz", {7}));
    FltMatrix m;
    char* name = nullptr;
    ASSERT_EQ(m.ReadMatFile(file.get(), &name), 1);
    EXPECT_STREQ(name, "xyz");
    EXPECT_EQ(m, M({{7}}));
    delete[] name;
}
