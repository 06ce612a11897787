/*
 * Formats doubles and reads numbers and booleans from the start of a text, keeping no state
 * between calls. ScanInteger serves both integer parsers and, through ParseSigned, one of the
 * boolean rules. ScanDecimal marks off the characters that ParseDouble hands to std::from_chars,
 * and DecimalLength uses the same scan, so both agree on where a decimal number ends. Constants of
 * KArchiveVariant.h decide at compile time how integers out of range, special floating-point
 * texts, exponent width and booleans are treated.
 */
#include "archive/KArchiveValueText.h"

#include "archive/KArchiveVariant.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The leading decimal integer of a text: its sign, its magnitude (held at 2^40 once beyond,
// which is past every limit used) and its value modulo 2^32.
struct Integer {
    bool negative = false;
    uint64_t magnitude = 0;
    uint32_t modulo = 0;
};

Integer ScanInteger(std::string_view text)
{
    const uint64_t kHeld = uint64_t(1) << 40;
    Integer n;
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        n.negative = text[i++] == '-';
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // The limit is tested before the multiplication, so the magnitude stays below 10 * 2^40
        // however many digits follow, and it fits an int64_t with either sign.
        n.magnitude = n.magnitude >= kHeld ? kHeld : n.magnitude * 10 + digit;
        n.modulo = n.modulo * 10u + digit;
    }
    return n;
}

uint32_t NegateModulo(uint32_t value)
{
    return 0u - value;
}

// The span of a decimal floating-point number at the start of text + i: digits with an
// optional point (at least one digit), then an exponent only when it has digits.
std::size_t ScanDecimal(std::string_view text, std::size_t i)
{
    const std::size_t start = i;
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            ++digits;
    }
    // A point alone is no number, while "5." and ".5" both span 2 characters.
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // j looks ahead, and i follows only once an exponent digit is found: "1e+5" spans 4
        // characters, "1e+" only the 1.
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < text.size() && IsDigit(text[j])) {
            while (j < text.size() && IsDigit(text[j]))
                ++j;
            i = j;
        }
    }
    return i - start;
}

// from_chars leaves the value alone when it is out of range; decide between infinity and
// zero from the number's decimal exponent (the number is 0.d... x 10^(lead + exponent)).
double OutOfRange(const char* first, const char* last)
{
    long lead = 0;
    bool seenNonZero = false;
    bool afterPoint = false;
    const char* p = first;
    for (; p < last && (IsDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            afterPoint = true;
        } else if (!seenNonZero && *p == '0') {
            // Zeros between the point and the first other digit lower the exponent: 0.001 is 0.1 x
            // 10^-2, so lead ends at -2.
            if (afterPoint)
                --lead;
        } else {
            seenNonZero = true;
            if (!afterPoint)
                ++lead;
        }
    }
    long exponent = 0;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p < last && *p == '-';
        if (p < last && (*p == '+' || *p == '-'))
            ++p;
        // The exponent stops growing past 100000, so a long one cannot overflow a 32-bit long.
        for (; p < last && IsDigit(*p); ++p)
            exponent = exponent > 100000 ? exponent : exponent * 10 + (*p - '0');
        if (negative)
            exponent = -exponent;
    }
    // 1e400 gives 1 + 400 and so infinity; 1e-400 gives 1 - 400 and so 0.
    return lead + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

bool StartsWithWord(std::string_view text, std::size_t i, const char* word)
{
    const std::size_t n = std::strlen(word);
    // i must not exceed the text's size, or the unsigned subtraction would wrap and let the loop
    // read past the end.
    if (text.size() - i < n)
        return false;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = text[i + k];
        if ((c | 0x20) != word[k])
            return false;
    }
    return true;
}

}

std::string KArchiveValueText::FormatFloating(double value, int precision)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    std::string text(buffer, result.ptr);

    const std::size_t e = text.find('e');
    if (e != std::string::npos && e + 1 < text.size()) {
        // The digits start after the e and the sign. "1e+15" has 2 of them, so a width of 3
        // inserts one zero and gives "1e+015"; inf and nan hold no e and pass unchanged.
        const std::size_t digits = text.size() - (e + 2);
        if (digits < static_cast<std::size_t>(kArchiveExponentDigits))
            text.insert(e + 2, kArchiveExponentDigits - digits, '0');
    }
    return text;
}

int32_t KArchiveValueText::ParseSigned(std::string_view text)
{
    const Integer n = ScanInteger(text);
    if (kArchiveIntegersWrap)
        return static_cast<int32_t>(n.negative ? NegateModulo(n.modulo) : n.modulo);
    const int64_t value = n.negative ? -static_cast<int64_t>(n.magnitude) : static_cast<int64_t>(n.magnitude);
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

uint32_t KArchiveValueText::ParseUnsigned(std::string_view text)
{
    const Integer n = ScanInteger(text);
    // The limit is tested before the sign counts, so with limiting -5000000000 gives 4294967295
    // too; -1 gives that value in every build.
    if (!kArchiveIntegersWrap && n.magnitude > std::numeric_limits<uint32_t>::max())
        return std::numeric_limits<uint32_t>::max();
    return n.negative ? NegateModulo(n.modulo) : n.modulo;
}

double KArchiveValueText::ParseDouble(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    // std::from_chars takes no plus sign, so the sign is removed here and put back on the result,
    // infinity included: -1e400 gives minus infinity.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const char* first = text.data() + i;
    const char* last = text.data() + text.size();

    double value = 0.0;
    // The hex format of std::from_chars takes no 0x prefix, hence first + 2. A hex digit must
    // follow the prefix; otherwise, as in "0xg", the decimal branch reads the 0.
    if (kArchiveReadsSpecialFloats && i + 2 < text.size() && text[i] == '0' && (text[i + 1] | 0x20) == 'x' &&
        (IsHexDigit(text[i + 2]) || (text[i + 2] == '.' && i + 3 < text.size() && IsHexDigit(text[i + 3])))) {
        const auto r = std::from_chars(first + 2, last, value, std::chars_format::hex);
        if (r.ec == std::errc::result_out_of_range)
            value = std::numeric_limits<double>::infinity();
    } else if (kArchiveReadsSpecialFloats && (StartsWithWord(text, i, "inf") || StartsWithWord(text, i, "nan"))) {
        std::from_chars(first, last, value, std::chars_format::general);
    } else {
        // Passing only the scanned span keeps inf and nan from being read in builds that do not
        // take them: their length is 0 and value stays 0.
        const std::size_t length = ScanDecimal(text, i);
        if (length > 0) {
            const auto r = std::from_chars(first, first + length, value, std::chars_format::general);
            if (r.ec == std::errc::result_out_of_range)
                value = OutOfRange(first, first + length);
        }
    }
    return negative ? -value : value;
}

float KArchiveValueText::ParseFloat(std::string_view text)
{
    // Halfway between the largest float and the next power of two: from here on the nearest
    // float is infinity. A plain cast of such a double would be undefined.
    const double kFloatOverflow = 0x1.ffffffp127;
    const double value = ParseDouble(text);
    if (std::isnan(value) || std::fabs(value) <= std::numeric_limits<float>::max())
        return static_cast<float>(value);
    // 3.4028235e38 is just above the largest float but below the halfway point, so it gives the
    // largest float; 3.41e38 gives infinity.
    const float limit = std::fabs(value) >= kFloatOverflow ? std::numeric_limits<float>::infinity()
                                                           : std::numeric_limits<float>::max();
    return value < 0 ? -limit : limit;
}

bool KArchiveValueText::ParseBool(std::string_view text, bool& value)
{
    if (kArchiveBoolByFirstCharacter) {
        if (text.size() <= 1)
            return false;
        // Blanks are not skipped and only the first character counts: "10" is true, " true" is
        // false.
        value = text[0] == 't' || text[0] == 'T' || text[0] == '1';
        return true;
    }
    // Under this rule the whole integer must equal 1: "1" and " 1" are true, "10" is false. An
    // empty text sets false instead of leaving value alone.
    if (text.empty())
        value = false;
    else if (text[0] == 't' || text[0] == 'T')
        value = true;
    else
        value = ParseSigned(text) == 1;
    return true;
}

namespace {

std::size_t SignLength(std::string_view text)
{
    return !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
}

}

// Blanks are not skipped here, unlike in ParseSigned: "-12;" gives 3, while " 12" and "-" give 0.
std::size_t KArchiveValueText::IntegerLength(std::string_view text)
{
    const std::size_t sign = SignLength(text);
    std::size_t i = sign;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    return i > sign ? i : 0;
}

std::size_t KArchiveValueText::DecimalLength(std::string_view text)
{
    const std::size_t sign = SignLength(text);
    // "-1.5e3;" gives 1 for the sign plus 5; a sign without a number gives 0, not 1.
    const std::size_t length = ScanDecimal(text, sign);
    return length > 0 ? sign + length : 0;
}
