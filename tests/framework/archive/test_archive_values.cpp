// How stored texts convert into each scalar type. Built once per deliverable: integer texts
// beyond 32 bits, special floating-point words and the bool rule differ between builds.
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

#if defined(KBUILD_PROBE)
// Chosen by the preprocessor but tested as an ordinary constant, so the tables and both branches
// of SpecialFloatingPointWords compile in each build.
const bool kProbe = true;
#else
const bool kProbe = false;
#endif
#if defined(KBUILD_API)
const bool kApi = true;
#else
const bool kApi = false;
#endif

// An archive holding one value under "v", stored as the given text.
class Stored {
public:
    // Wraps the text in a one-value document. The texts in these tables are raw, so characters
    // with a meaning in markup have to be escaped before the parser sees them.
    explicit Stored(const std::string& text)
    {
        std::string escaped;
        // A bare > may stay as it is, and tabs and line breaks pass through unchanged, which
        // TextIsTakenWhole depends on.
        for (char c : text)
            escaped += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
        const std::string doc = "<KArchiveXML version=\"2.0\"><v>" + escaped + "</v></KArchiveXML>";
        EXPECT_EQ(archive_.SetContents(doc, true), 0) << text;
    }

    // Returns what the variable holds after the read. Callers pass an initial value that differs
    // from the expected result, so a read that reports success without storing anything shows up.
    template <class T>
    T Read(T initial)
    {
        T value = initial;
        // The read has to succeed even for a text that is no number: "abc" gives code 0 and the
        // value 0, not an error.
        EXPECT_EQ(archive_.ReadObject("v", &value), 0);
        return value;
    }

private:
    KArchiveXML archive_{"", 0, false, ""};
};

}

// Blanks and a sign may lead, digits count up to the first other character, and no digits at all
// give 0. Past 32 bits the probe build stops at the nearest limit, while the others keep the low
// 32 bits: 3000000000 - 4294967296 = -1294967296.
TEST(ArchiveValueTexts, SignedIntegers)
{
    struct Case {
        const char* text;
        int32_t probe;
        int32_t wrapped;
    };
    const Case cases[] = {
        {"42", 42, 42},
        {"  -17", -17, -17},
        {"+8", 8, 8},
        {"\t\r\n 5", 5, 5},
        {"12abc", 12, 12},
        {"abc", 0, 0},
        {"", 0, 0},
        {"-", 0, 0},
        {"1.9", 1, 1},
        {"0x10", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", 2147483647, INT32_MIN},
        {"3000000000", 2147483647, -1294967296},
        {"4294967295", 2147483647, -1},
        {"-2147483648", INT32_MIN, INT32_MIN},
        {"-2147483649", INT32_MIN, 2147483647},
        {"99999999999999999999999", 2147483647, -159383553},
    };
    for (const Case& c : cases) {
        const int32_t expected = kProbe ? c.probe : c.wrapped;
        EXPECT_EQ(Stored(c.text).Read<int>(-99), expected) << c.text;
        // A long is held to the same 32-bit expectation as an int, also where the platform's long
        // is wider.
        EXPECT_EQ(Stored(c.text).Read<long>(-99), expected) << c.text;
    }
}

// The texts fit in 32 bits, so one set of expectations serves all builds. The narrow type then
// keeps its low bits: 300 = 256 + 44 reads as 44 in a char, and 40000 - 65536 = -25536 in a short.
// The charValue column counts on char being signed.
TEST(ArchiveValueTexts, NarrowIntegersKeepTheirLowBits)
{
    struct Case {
        const char* text;
        int charValue;
        int ucharValue;
        int shortValue;
        int ushortValue;
    };
    const Case cases[] = {
        {"300", 44, 44, 300, 300},
        {"-1", -1, 255, -1, 65535},
        {"128", -128, 128, 128, 128},
        {"40000", 64, 64, -25536, 40000},
        {"-5", -5, 251, -5, 65531},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Stored(c.text).Read<char>(0), c.charValue) << c.text;
        EXPECT_EQ(Stored(c.text).Read<unsigned char>(0), c.ucharValue) << c.text;
        EXPECT_EQ(Stored(c.text).Read<short>(0), c.shortValue) << c.text;
        EXPECT_EQ(Stored(c.text).Read<unsigned short>(0), c.ushortValue) << c.text;
    }
}

// A minus sign is taken modulo 2^32, so "-1" becomes 4294967295 in both columns. The builds part
// at 4294967296, which the probe build holds at the maximum and the others wrap to 0.
TEST(ArchiveValueTexts, UnsignedIntegers)
{
    struct Case {
        const char* text;
        uint32_t probe;
        uint32_t wrapped;
    };
    const Case cases[] = {
        {"4294967295", 4294967295u, 4294967295u},
        {"-1", 4294967295u, 4294967295u},
        {"-2", 4294967294u, 4294967294u},
        {" 7x", 7, 7},
        {"4294967296", 4294967295u, 0},
        {"x", 0, 0},
    };
    for (const Case& c : cases) {
        const uint32_t expected = kProbe ? c.probe : c.wrapped;
        // Starts from 1 because 0 is one of the expected results.
        EXPECT_EQ(Stored(c.text).Read<unsigned>(1), expected) << c.text;
        EXPECT_EQ(Stored(c.text).Read<unsigned long>(1), expected) << c.text;
    }
}

// The longest leading part that forms a number counts. An exponent without digits is dropped, so
// "1e+" is 1, and leading zeros in an exponent are accepted, as in "e+006". A value too small for
// a double, such as 1e-400, becomes 0.
TEST(ArchiveValueTexts, FloatingPoint)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"2.5", 2.5},       {"  -1e3", -1000},  {".5", 0.5},          {"5.", 5},
        {"1e", 1},          {"1e+", 1},         {"1.5e-3xyz", 0.0015}, {"abc", 0},
        {"", 0},            {"+.25", 0.25},     {"1.23457e+006", 1234570}, {"1E2", 100},
        {"1e-400", 0},      {"-", 0},           {"0.1", 0.1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Stored(c.text).Read<double>(-1), c.value) << c.text;
        EXPECT_EQ(Stored(c.text).Read<float>(-1), static_cast<float>(c.value)) << c.text;
    }
    EXPECT_EQ(Stored("1e400").Read<double>(0), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Stored("-1e400").Read<double>(0), -std::numeric_limits<double>::infinity());
    // 1e39 fits a double but lies beyond the largest float, about 3.4e38, so the float read
    // overflows on its own.
    EXPECT_EQ(Stored("1e39").Read<float>(0), std::numeric_limits<float>::infinity());
    EXPECT_EQ(Stored("-3.4028235e38").Read<float>(0), -std::numeric_limits<float>::max());
}

TEST(ArchiveValueTexts, SpecialFloatingPointWords)
{
    // The probe build takes the words in any of these spellings and also hexadecimal: -0x.8p1 is
    // -(0.5 * 2) = -1, and "0x" without a hex digit gives 0. The other builds find no number in
    // the words and stop at the x of "0x1A", leaving 0.
    if (kProbe) {
        EXPECT_EQ(Stored("inf").Read<double>(0), std::numeric_limits<double>::infinity());
        EXPECT_EQ(Stored("-Infinity").Read<double>(0), -std::numeric_limits<double>::infinity());
        EXPECT_TRUE(std::isnan(Stored("NaN").Read<double>(0)));
        EXPECT_TRUE(std::isnan(Stored("nan").Read<float>(0)));
        EXPECT_EQ(Stored("0x1A").Read<double>(0), 26);
        EXPECT_EQ(Stored("-0x.8p1").Read<double>(0), -1);
        EXPECT_EQ(Stored("0xg").Read<double>(7), 0);
    } else {
        EXPECT_EQ(Stored("inf").Read<double>(7), 0);
        EXPECT_EQ(Stored("NaN").Read<double>(7), 0);
        EXPECT_EQ(Stored("0x1A").Read<double>(7), 0);
    }
}

// Writing rounds to a limited number of digits, so a value need not come back bit for bit. What
// must hold is that the read returns exactly what the written text says.
TEST(ArchiveValueTexts, WrittenFloatingPointReadsBackAtItsPrecision)
{
    KArchiveXML archive("", 0, false, "");
    archive.SetContents("", false);
    const double doubles[] = {0.1 + 0.2, 1.0 / 3, -2.5e-300, 6.02214076e23, 1e15, 123456789012345.0};
    for (double d : doubles) {
        archive.WriteObject("d", d);
        double back = 0;
        ASSERT_EQ(archive.ReadObject("d", &back), 0);
        // The + 3 skips "<d>", and stod stops at the "<" of the closing tag. Each write replaces
        // the one d element, so the search cannot hit an older value.
        EXPECT_EQ(back, std::stod(archive.GetContents().substr(archive.GetContents().find("<d>") + 3))) << d;
        EXPECT_NEAR(back, d, std::fabs(d) * 1e-14) << d;
    }
    const float floats[] = {0.1f, 3.14159265f, -1e-20f, 3.4e38f};
    for (float f : floats) {
        archive.WriteObject("f", f);
        float back = 0;
        ASSERT_EQ(archive.ReadObject("f", &back), 0);
        // Floats are written with fewer digits than doubles, hence the wider tolerance.
        EXPECT_NEAR(back, f, std::fabs(f) * 1e-5) << f;
    }
    archive.WriteObject("f", 0.1f);
    float back = 0;
    archive.ReadObject("f", &back);
    EXPECT_EQ(back, 0.1f);
}

// The first letter decides for words: "tomato" is true, "yes" is false, and a blank before "true"
// makes it false. Digits follow different rules in the two columns.
TEST(ArchiveValueTexts, BoolRule)
{
    struct Case {
        const char* text;
        bool fromFalse;  // the value read into a variable holding false
    };
    const Case common[] = {{"true", true}, {"True", true}, {"TRUE", true}, {"tomato", true},
                           {"false", false}, {"yes", false}, {"0", false}, {" true", false}};
    for (const Case& c : common)
        EXPECT_EQ(Stored(c.text).Read<bool>(false), c.fromFalse) << c.text;

    struct Differing {
        const char* text;
        bool probe;
        bool api;  // from true, so that an unchanged variable shows
    };
    // The probe column fits a leading integer equal to 1: "01", "+1" and "1.5" are true, "10" and
    // "2" are not.
    const Differing differing[] = {
        {"t", true, true},   {"1", true, true},      {"", false, true},   {"f", false, true},
        {"+1", true, false}, {"01", true, false},    {" 1", true, false}, {"1.5", true, true},
        {"2", false, true},  {"-1", false, false},   {"10", false, true},
    };
    for (const Differing& c : differing) {
        // Keyed on kApi rather than kProbe, so a build that is neither uses the probe column.
        const bool expected = kApi ? c.api : c.probe;
        EXPECT_EQ(Stored(c.text).Read<bool>(true), expected) << c.text;
    }
}

// Nothing is trimmed or normalised. XML's own line-end rule would turn "\r\n" into "\n", but both
// characters must survive here, and an empty text must replace "old".
TEST(ArchiveValueTexts, TextIsTakenWhole)
{
    const char* texts[] = {"  padded  ", "a<b&c>d", "line\r\nbreak", "\t", ""};
    for (const char* text : texts)
        EXPECT_EQ(Stored(text).Read<std::string>("old"), text);
}
