// Arrays of scalar values in the XML archive: the element and its cells, fixed-size reads into
// the caller's buffer, and reads that make the array, which must never leave the caller
// without a valid one.
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "archive_fixture.h"
#include "error_codes.h"
#include "object/KAnyObject.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

// The next array new throws once when asked to, as new does when memory runs out.
namespace {
bool failNextArrayNew = false;
}

// All three out of line: inlined into a new[] expression or a delete[], ::operator new or
// ::operator delete would seem to the compiler to be paired with the other array form, a
// mismatch it warns of, not knowing that new[] and delete[] here are new and delete.
__attribute__((noinline)) void* operator new[](std::size_t size)
{
    if (failNextArrayNew) {
        failNextArrayNew = false;
        throw std::bad_alloc();
    }
    return ::operator new(size);
}

__attribute__((noinline)) void operator delete[](void* p) noexcept
{
    ::operator delete(p);
}

__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept
{
    ::operator delete(p);
}

namespace {

class ArchiveArrays : public ArchiveFixture {
protected:
    // Writes the values under the name and reads them back both ways.
    template <class T>
    void ExpectRoundTrip(const std::vector<T>& values)
    {
        const std::string name = "Values" + std::to_string(++arrays_);
        ASSERT_EQ(archive.WriteObject(name, values.data(), static_cast<int>(values.size())), 0) << name;

        std::vector<T> fixed(values.size());
        ASSERT_EQ(archive.ReadObject(name, fixed.data(), static_cast<int>(fixed.size())), 0) << name;
        EXPECT_EQ(fixed, values) << name;

        T* made = nullptr;
        int size = 0;
        ASSERT_EQ(archive.ReadObject(name, &made, &size), 0) << name;
        ASSERT_EQ(size, static_cast<int>(values.size()));
        EXPECT_EQ(std::vector<T>(made, made + size), values) << name;
        delete[] made;
    }

private:
    int arrays_ = 0;
};

TEST_F(ArchiveArrays, TheElementHoldsOneNamedCellPerValue)
{
    for (int i = 0; i < 6; ++i)
        archive.WriteObject("Before" + std::to_string(i), i);
    const unsigned short pulses[] = {3, 0, 0, 0, 0};
    ASSERT_EQ(archive.WriteObject("PulsesToSendToStroberPort", pulses, 5), 0);
    ASSERT_EQ(archive.WriteObject("", pulses, 5), 0);
    ASSERT_EQ(archive.WriteObject("", 1), 0);
    const std::string cells = "<cell0>3</cell0>\r\n<cell1>0</cell1>\r\n<cell2>0</cell2>\r\n<cell3>0</cell3>\r\n"
                              "<cell4>0</cell4>\r\n";
    const std::string text = archive.GetContents();
    EXPECT_NE(text.find("<Before5>5</Before5>\r\n<PulsesToSendToStroberPort>\r\n" + cells +
                        "</PulsesToSendToStroberPort>\r\n<ARRAY ref=\"13\">\r\n" + cells +
                        "</ARRAY>\r\n<INT ref=\"19\">1</INT>\r\n"),
              std::string::npos)
        << text;
}

TEST_F(ArchiveArrays, EveryElementTypeRoundTrips)
{
    ExpectRoundTrip<char>({-128, 0, 'a', 127});
    ExpectRoundTrip<unsigned char>({0, 200, 255});
    ExpectRoundTrip<short>({-32768, -1, 32767});
    ExpectRoundTrip<unsigned short>({0, 65535});
    ExpectRoundTrip<int>({INT32_MIN, 0, INT32_MAX});
    ExpectRoundTrip<unsigned int>({0u, 4294967295u});
    ExpectRoundTrip<long>({-2147483647L - 1, 12345L, 2147483647L});
    ExpectRoundTrip<unsigned long>({0ul, 4294967295ul});
    ExpectRoundTrip<float>({0.1f, -2.5f, 1e-20f});
    ExpectRoundTrip<double>({0.5, -1e300, 0.25});
    ExpectRoundTrip<std::string>({"", "a < b & c", "  blanks  "});
}

TEST_F(ArchiveArrays, EmptyArrays)
{
    int dummy = 0;
    ASSERT_EQ(archive.WriteObject("Empty", static_cast<const int*>(nullptr), 0), 0);
    ASSERT_EQ(archive.WriteObject("Negative", &dummy, -4), 0);
    EXPECT_EQ(archive.GetContents(), Document("<Empty/>\r\n<Negative/>\r\n"));

    int buffer[1] = {9};
    EXPECT_EQ(archive.ReadObject("Empty", buffer, 0), 0);
    EXPECT_EQ(archive.ReadObject("Empty", static_cast<int*>(nullptr), 0), 1110);

    // An empty stored array leaves what the caller holds, or gives no array at all.
    int* held = new int[2]{4, 5};
    int size = 2;
    EXPECT_EQ(archive.ReadObject("Empty", &held, &size), 0);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(held[1], 5);
    delete[] held;
    int* none = nullptr;
    EXPECT_EQ(archive.ReadObject("Empty", &none, &size), 1143);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1143});
    EXPECT_EQ(none, nullptr);
}

TEST_F(ArchiveArrays, AFixedSizeReadOfAnotherLengthTouchesNothing)
{
    const int values[] = {1, 2, 3};
    archive.WriteObject("Three", values, 3);
    for (int size : {2, 4, -1}) {
        int buffer[4] = {-1, -1, -1, -1};
        EXPECT_EQ(archive.ReadObject("Three", buffer, size), 1111) << size;
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1111});
        for (int b : buffer)
            EXPECT_EQ(b, -1);
    }
    EXPECT_EQ(archive.ReadObject("Three", static_cast<int*>(nullptr), 3), 1110);
    int* made = nullptr;
    int size = 0;
    EXPECT_EQ(archive.ReadObject("Three", &made, static_cast<int*>(nullptr)), 1143);
    EXPECT_EQ(archive.ReadObject("Three", static_cast<int**>(nullptr), &size), 1143);
    EXPECT_EQ(made, nullptr);
}

TEST_F(ArchiveArrays, ANamedArrayWrittenAgainReplacesItInPlace)
{
    const double longer[] = {1, 2, 3};
    const double shorter[] = {9};
    archive.WriteObject("A", longer, 3);
    archive.WriteObject("B", 0);
    archive.WriteObject("A", shorter, 1);
    EXPECT_EQ(archive.GetContents(), Document("<A>\r\n<cell0>9</cell0>\r\n</A>\r\n<B>0</B>\r\n"));
}

TEST_F(ArchiveArrays, AnonymousArraysAreReadInWritingOrder)
{
    const int first[] = {1};
    const int second[] = {2, 2};
    const int third[] = {3, 3, 3};
    archive.WriteObject("", first, 1);
    archive.WriteObject("", second, 2);
    archive.WriteObject("", third, 3);

    int one[1] = {0};
    EXPECT_EQ(archive.ReadObject("", one, 1), 0);
    EXPECT_EQ(one[0], 1);
    // A read of the wrong length still uses its array up.
    EXPECT_EQ(archive.ReadObject("", one, 1), 1111);
    int* made = nullptr;
    int size = 0;
    EXPECT_EQ(archive.ReadObject("", &made, &size), 0);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(made[2], 3);
    delete[] made;
    made = nullptr;
    EXPECT_EQ(archive.ReadObject("", one, 1), 1141);
    EXPECT_EQ(archive.ReadObject("", &made, &size), 1142);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1142});
}

TEST_F(ArchiveArrays, ArraysOfValuesAndOfObjectsShareTheAnonymousSequence)
{
    KAnyObject object;
    KAnyObject* objects[] = {&object, &object};
    const int values[] = {5};
    archive.WriteObject("", objects, 2);
    archive.WriteObject("", values, 1);

    // The first anonymous array is the object array, of two cells.
    int read[1] = {0};
    EXPECT_EQ(archive.ReadObject("", read, 1), 1111);
    EXPECT_EQ(archive.ReadObject("", read, 1), 0);
    EXPECT_EQ(read[0], 5);
}

TEST_F(ArchiveArrays, AChildThatIsNoCellCountsButCannotBeRead)
{
    Load("<Odd><cell0>1</cell0><cell1>2</cell1><other>3</other></Odd><Next>7</Next>");
    int buffer[3] = {0, 0, -1};
    EXPECT_EQ(archive.ReadObject("Odd", buffer, 3), 1109);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1113, 1109}));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(buffer[2], -1);
    // Back at the caller's level.
    int next = 0;
    EXPECT_EQ(archive.ReadObject("Next", &next), 0);
    EXPECT_EQ(next, 7);

    // A read that fails part-way leaves the caller's array and size as they were.
    int* held = new int[2]{4, 5};
    int size = 2;
    EXPECT_EQ(archive.ReadObject("Odd", &held, &size), 1128);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1113, 1128}));
    ASSERT_EQ(size, 2);
    EXPECT_EQ(held[0], 4);
    EXPECT_EQ(held[1], 5);
    delete[] held;
    int* none = nullptr;
    size = 0;
    EXPECT_EQ(archive.ReadObject("Odd", &none, &size), 1128);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(ArchiveArrays, AnArrayNamedSettingsIsNeverFound)
{
    const int values[] = {1};
    ASSERT_EQ(archive.WriteObject("SETTINGS", values, 1), 0);
    int read[1];
    int* made = nullptr;
    int size = 0;
    EXPECT_EQ(archive.ReadObject("SETTINGS", read, 1), 1141);
    EXPECT_EQ(archive.ReadObject("SETTINGS", &made, &size), 1142);
}

TEST_F(ArchiveArrays, SmallUnsignedValuesReadAsWiderOnes)
{
    const unsigned char digitalIO[] = {1, 0, 255, 7};
    archive.WriteObject("DigitalIO", digitalIO, 4);
    unsigned short wide[4] = {};
    ASSERT_EQ(archive.ReadObject("DigitalIO", wide, 4), 0);
    EXPECT_EQ(wide[2], 255);
    unsigned char narrow[4] = {};
    ASSERT_EQ(archive.ReadObject("DigitalIO", narrow, 4), 0);
    EXPECT_EQ(narrow[3], 7);
}

TEST_F(ArchiveArrays, RefusedWrites)
{
    const int values[] = {1, 2};
    const std::string before = archive.GetContents();
    EXPECT_EQ(archive.WriteObject("a b", values, 2), 1144);
    EXPECT_EQ(archive.WriteObject("Null", static_cast<const int*>(nullptr), 2), 1116);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1116});
    EXPECT_EQ(archive.GetContents(), before);

    // A read-only archive refuses the first cell; an empty array needs no cell.
    KArchiveXML readOnly("", 0, false, "");
    ASSERT_EQ(readOnly.SetContents("", true), 0);
    EXPECT_EQ(readOnly.WriteObject("List", values, 2), 1116);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1115, 1116}));
    EXPECT_EQ(readOnly.WriteObject("List", values, 0), 0);
}

TEST_F(ArchiveArrays, TheCallerKeepsAValidArrayWhenNoNewOneCanBeMade)
{
    const double values[] = {1.5, 2.5, 3.5};
    archive.WriteObject("Values", values, 3);

    double* held = new double[2]{7, 8};
    int size = 2;
    failNextArrayNew = true;
    EXPECT_THROW(archive.ReadObject("Values", &held, &size), std::bad_alloc);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(held[0], 7);
    EXPECT_EQ(held[1], 8);

    // Otherwise the old array is replaced by the new one.
    ASSERT_EQ(archive.ReadObject("Values", &held, &size), 0);
    ASSERT_EQ(size, 3);
    EXPECT_EQ(held[2], 3.5);
    delete[] held;

    std::string* texts = new std::string[1]{"old"};
    const std::string stored[] = {"x", "y"};
    archive.WriteObject("Texts", stored, 2);
    failNextArrayNew = true;
    EXPECT_THROW(archive.ReadObject("Texts", &texts, &size), std::bad_alloc);
    EXPECT_EQ(texts[0], "old");
    delete[] texts;
}

}
