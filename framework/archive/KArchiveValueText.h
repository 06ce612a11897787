#ifndef KARCHIVEVALUETEXT_H
#define KARCHIVEVALUETEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// How archive values are written as texts and read back. No text is ever malformed: a reader
// takes the longest number at the start (after blanks) and ignores the rest; no number is 0.
// Conversions are independent of the process's locale.
class KArchiveValueText {
public:
    // %g style: at most the given significant digits, trailing zeros dropped.
    static std::string FormatFloating(double value, int precision);

    // Signed decimal, limited to 32 bits or taken modulo 2^32 as the build does it.
    static int32_t ParseSigned(std::string_view text);
    // Unsigned decimal; a leading minus negates modulo 2^32.
    static uint32_t ParseUnsigned(std::string_view text);
    static double ParseDouble(std::string_view text);
    // Through a double, rounded to the nearest float (infinity beyond the float range).
    static float ParseFloat(std::string_view text);
    // False when the text leaves the variable as it is.
    static bool ParseBool(std::string_view text, bool& value);

    // The length of the optionally signed decimal integer, or of the decimal floating-point
    // number (digits with an optional point, an optional exponent), that the text starts
    // with; 0 when it starts with none.
    static std::size_t IntegerLength(std::string_view text);
    static std::size_t DecimalLength(std::string_view text);
};

#endif
