#ifndef KARCHIVEM_H
#define KARCHIVEM_H

#include "archive/KArchive.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// The text archive: named values as statements of the bracket notation, one per line,
//   name = value;
// appended to an output stream and found again by name in an input stream. Scalars are
// printf texts ("%d", "%u", "%10ld" for the 32-bit long, "%.*f" with the decimal count for
// float and double), texts stand between single quotes, and arrays and matrices are
// bracketed lists written one row per line ("[ ", the rows, then "]'" for an array or "]"
// for a matrix). An empty name writes the value text alone, with no name, "=", ";" or line
// end; the array and matrix writers write their elements so.
//
// The caller owns both streams and keeps them alive while the archive uses them. Every read
// rewinds the input stream, so it must be seekable (a string stream over a statement text).
//
// A statement is found when its name, as a whole word, begins a line (after blanks and
// comments); the first such line wins. Objects, bool values and text matrices are not
// supported (code 1).
class KArchiveM : public KArchive {
public:
    // What follows the "=" of a statement.
    enum ValueKind { kPlain = 0, kQuoted = 1, kBracketed = 2 };

    KArchiveM();
    ~KArchiveM() override;

    const std::string& GetArchiveType() override;

    void SelectInputStream(std::istream* stream) override;
    // Starts a new set of names, also when the stream is the one already selected.
    void SelectOutputStream(std::ostream* stream) override;

    // The decimals of float and double values; 4 after construction.
    void SetPrecision(uint16_t decimals);

    using KArchive::ReadObject;
    using KArchive::WriteObject;

    // Writers: 0, or the code they also reported. A name may be written once per selection
    // of the output stream (1000122 for scalars, texts and FltMatrix values, 1000123 for
    // arrays, 1000124 for matrices); a refused write writes nothing and keeps the names.
    int WriteObject(std::string settingName, KAnyObject* object) override;
    int WriteObject(std::string settingName, KAnyObject& object) override;
    int WriteObject(std::string settingName, KAnyObject** object) override;

    int WriteObject(std::string settingName, char value) override;
    int WriteObject(std::string settingName, short value) override;
    int WriteObject(std::string settingName, int value) override;
    int WriteObject(std::string settingName, long value) override;
    int WriteObject(std::string settingName, float value) override;
    int WriteObject(std::string settingName, double value) override;
    // The text up to its first NUL, unescaped between single quotes.
    int WriteObject(std::string settingName, std::string value) override;
    int WriteObject(std::string settingName, unsigned char value) override;
    int WriteObject(std::string settingName, unsigned short value) override;
    int WriteObject(std::string settingName, unsigned int value) override;
    int WriteObject(std::string settingName, unsigned long value) override;

    int WriteObject(std::string settingName, const FltMatrix& matrix) override;

    int WriteObject(std::string settingName, KAnyObject** objects, int count) override;
    int WriteObject(std::string settingName, KAnyObject* first, int count, int elementSize) override;

    // A count below 1 writes an empty array.
    int WriteObject(std::string settingName, const char* values, int size) override;
    int WriteObject(std::string settingName, const short* values, int size) override;
    int WriteObject(std::string settingName, const int* values, int size) override;
    int WriteObject(std::string settingName, const long* values, int size) override;
    int WriteObject(std::string settingName, const float* values, int size) override;
    int WriteObject(std::string settingName, const double* values, int size) override;
    // Every text filled with blanks to the longest one's length; 1000133 when there is no
    // text that is not empty.
    int WriteObject(std::string settingName, const std::string* values, int size) override;
    int WriteObject(std::string settingName, const unsigned char* values, int size) override;
    int WriteObject(std::string settingName, const unsigned short* values, int size) override;
    int WriteObject(std::string settingName, const unsigned int* values, int size) override;
    int WriteObject(std::string settingName, const unsigned long* values, int size) override;

    // size / columns rows; 1000101 unless columns is at least 1 and divides size.
    int WriteObject(std::string settingName, const char* values, int columns, int size) override;
    int WriteObject(std::string settingName, const short* values, int columns, int size) override;
    int WriteObject(std::string settingName, const int* values, int columns, int size) override;
    int WriteObject(std::string settingName, const long* values, int columns, int size) override;
    int WriteObject(std::string settingName, const float* values, int columns, int size) override;
    int WriteObject(std::string settingName, const double* values, int columns, int size) override;
    int WriteObject(std::string settingName, const std::string* values, int columns, int size) override;
    int WriteObject(std::string settingName, const unsigned char* values, int columns, int size) override;
    int WriteObject(std::string settingName, const unsigned short* values, int columns, int size) override;
    int WriteObject(std::string settingName, const unsigned int* values, int columns, int size) override;
    int WriteObject(std::string settingName, const unsigned long* values, int columns, int size) override;

    // Readers: 0, or an error code with the variable unchanged. Scalars need a plain value
    // (1000109 otherwise), texts a quoted one; a FltMatrix is read from a plain value as 1 x 1
    // or from a bracketed one. Without an input stream every reader gives 1000126.
    int ReadObject(std::string settingName, KAnyObject*& object) override;
    int ReadObject(std::string settingName, KAnyObject& object) override;
    int ReadObject(std::string settingName, KAnyObject** object) override;

    int ReadObject(std::string settingName, char* value) override;
    int ReadObject(std::string settingName, short* value) override;
    int ReadObject(std::string settingName, int* value) override;
    int ReadObject(std::string settingName, long* value) override;
    int ReadObject(std::string settingName, float* value) override;
    int ReadObject(std::string settingName, double* value) override;
    int ReadObject(std::string settingName, std::string* value) override;
    int ReadObject(std::string settingName, unsigned char* value) override;
    int ReadObject(std::string settingName, unsigned short* value) override;
    int ReadObject(std::string settingName, unsigned int* value) override;
    int ReadObject(std::string settingName, unsigned long* value) override;

    int ReadObject(std::string settingName, FltMatrix* matrix) override;

    // Objects are not stored in this archive: nothing is read, and that is no error.
    int ReadObject(std::string settingName, KAnyObject** objects, int count) override;
    int ReadObject(std::string settingName, KAnyObject* first, int count, int elementSize) override;

    // Arrays: a bracketed value of exactly size values, taken in text order whatever its rows.
    int ReadObject(std::string settingName, char* values, int size) override;
    int ReadObject(std::string settingName, short* values, int size) override;
    int ReadObject(std::string settingName, int* values, int size) override;
    int ReadObject(std::string settingName, long* values, int size) override;
    int ReadObject(std::string settingName, float* values, int size) override;
    int ReadObject(std::string settingName, double* values, int size) override;
    int ReadObject(std::string settingName, std::string* values, int size) override;
    int ReadObject(std::string settingName, unsigned short* values, int size) override;
    int ReadObject(std::string settingName, unsigned int* values, int size) override;
    int ReadObject(std::string settingName, unsigned long* values, int size) override;

    // Matrices: size values in rows of columns values, stored row by row; a value text ending
    // in "'" is the transpose of what it shows.
    int ReadObject(std::string settingName, char* values, int columns, int size) override;
    int ReadObject(std::string settingName, short* values, int columns, int size) override;
    int ReadObject(std::string settingName, int* values, int columns, int size) override;
    int ReadObject(std::string settingName, long* values, int columns, int size) override;
    int ReadObject(std::string settingName, float* values, int columns, int size) override;
    int ReadObject(std::string settingName, double* values, int columns, int size) override;
    int ReadObject(std::string settingName, std::string* values, int columns, int size) override;
    int ReadObject(std::string settingName, unsigned short* values, int columns, int size) override;
    int ReadObject(std::string settingName, unsigned int* values, int columns, int size) override;
    int ReadObject(std::string settingName, unsigned long* values, int columns, int size) override;

    // The array and matrix readers the archive interface lacks.
    virtual int ReadObject(std::string settingName, unsigned char* values, int size);
    virtual int ReadObject(std::string settingName, unsigned char* values, int columns, int size);
    virtual int ReadObject(std::string settingName, bool* values, int size);
    virtual int ReadObject(std::string settingName, bool* values, int columns, int size);

    // Finds the statement and gives what follows its "=" (ReadValueString) and its kind.
    // 1000107 when no line begins with the name, 1000106 when no "=" follows it, 1000104 when
    // the value cannot be read, 1000126 without an input stream.
    int GetValueString(const std::string& name, std::string& value, int& kind);

    // The value at the input stream's position: a bracketed value whole, its lines joined by
    // blanks and cut after the "]" (one "'" kept for an odd number of quotes after it), or
    // else the rest of the line. 1000128 when the input ends inside a bracketed value.
    int ReadValueString(std::string& value, int& kind);

    // Conversions of a value text. The integer types take the number the text starts with and
    // keep its low bits (1000111 without one); long and unsigned long saturate at 32 bits and
    // double reads 0 without a number, and these never fail. A bracketed text becomes a matrix
    // of its rows, 1000112 when its values do not fill whole rows.
    int GetValue(const std::string& text, char& value);
    int GetValue(const std::string& text, unsigned char& value);
    int GetValue(const std::string& text, short& value);
    int GetValue(const std::string& text, unsigned short& value);
    int GetValue(const std::string& text, int& value);
    int GetValue(const std::string& text, unsigned int& value);
    int GetValue(const std::string& text, long& value);
    int GetValue(const std::string& text, unsigned long& value);
    int GetValue(const std::string& text, float& value);
    int GetValue(const std::string& text, double& value);
    int GetValue(const std::string& text, FltMatrix& matrix);

    // True for an empty text or one of blanks and Ctrl-Z only; false for none.
    static bool IsBlank(const char* text);

private:
    bool BeginStatement(const std::string& name, int alreadyWrittenCode, int& result);
    void EndStatement(const std::string& name);
    void WriteLine(const char* text);
    int WriteScalar(const std::string& name, const std::string& text);

    template <class T>
    int WriteArray(std::string settingName, const T* values, int size);
    template <class T>
    int WriteMatrix(std::string settingName, const T* values, int columns, int size);

    int FindValue(const std::string& name, std::string& value, int& kind, int lookupFailedCode);
    // The value of the named statement when it is of the kind, else mismatchCode.
    int FindValueOfKind(const std::string& name, std::string& value, int kind, int lookupFailedCode,
                        int mismatchCode);
    template <class T>
    int GetInteger(const std::string& text, T& value);
    template <class T>
    int ReadScalar(const std::string& name, T* value);
    template <class T>
    int ReadArray(std::string settingName, T* values, int size);
    template <class T>
    int ReadMatrix(std::string settingName, T* values, int columns, int size);

    std::vector<std::string> writtenNames_;
    int decimals_ = 0;
    std::istream* input_ = nullptr;
    std::ostream* output_ = nullptr;
};

#endif
