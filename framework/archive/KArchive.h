#ifndef KARCHIVE_H
#define KARCHIVE_H

#include <iosfwd>
#include <string>
#include <utility>

class FltMatrix;
class KAnyObject;

// The interface through which objects and typed values are stored and restored as named
// settings. Every operation returns 0 or an error code, and the operation that detects a
// failure starts the calling thread's error tree.
//
// An empty setting name asks for an anonymous value, identified by its kind and by the order
// of writing: anonymous values of one kind are read back in the order they were written.
//
// Operations an archive leaves alone answer with code 1 ("not implemented") where a body is
// given here. LONG and ULONG values are 32 bits wide in every file: a long outside that range
// is stored as its low 32 bits.
//
// Besides the interface, an archive holds its encryption setting and key and turns a whole
// text into encrypted hex text and back. The encryption keeps settings from casual reading;
// the default key ships in the program, so it is no protection.
class KArchive {
public:
    // Any mode whose low byte is not 0 stores the archive's text encrypted. An empty key
    // becomes the default key; only the first 56 bytes of any key take effect.
    KArchive(int encryptionMode, const std::string& key);
    KArchive(const KArchive&) = delete;
    KArchive& operator=(const KArchive&) = delete;
    virtual ~KArchive();

    virtual const std::string& GetArchiveType() = 0;
    virtual int Close();
    virtual void SelectInputStream(std::istream* stream);
    virtual void SelectOutputStream(std::ostream* stream);
    virtual void SetContents(const std::string& text);
    virtual std::string GetContents();

    // Objects. The object's element records its class; the object writes its members inside
    // it. The third form writes the object the variable holds.
    virtual int WriteObject(std::string settingName, KAnyObject* object) = 0;
    virtual int WriteObject(std::string settingName, KAnyObject& object) = 0;
    virtual int WriteObject(std::string settingName, KAnyObject** object) = 0;

    // Scalar writers, in the archive's type order.
    virtual int WriteObject(std::string settingName, char value) = 0;
    virtual int WriteObject(std::string settingName, short value) = 0;
    virtual int WriteObject(std::string settingName, int value) = 0;
    virtual int WriteObject(std::string settingName, long value) = 0;
    virtual int WriteObject(std::string settingName, float value) = 0;
    virtual int WriteObject(std::string settingName, double value) = 0;
    virtual int WriteObject(std::string settingName, bool value);
    virtual int WriteObject(std::string settingName, std::string value) = 0;
    virtual int WriteObject(std::string settingName, unsigned char value) = 0;
    virtual int WriteObject(std::string settingName, unsigned short value) = 0;
    virtual int WriteObject(std::string settingName, unsigned int value) = 0;
    virtual int WriteObject(std::string settingName, unsigned long value) = 0;

    virtual int WriteObject(std::string settingName, const FltMatrix& matrix) = 0;

    // Arrays of objects: one cell per object. The contiguous form takes the first of count
    // objects of one class lying elementSize bytes apart.
    virtual int WriteObject(std::string settingName, KAnyObject** objects, int count) = 0;
    virtual int WriteObject(std::string settingName, KAnyObject* first, int count, int elementSize) = 0;

    // Arrays of size values; there is no bool array.
    virtual int WriteObject(std::string settingName, const char* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const short* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const int* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const long* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const float* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const double* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const std::string* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const unsigned char* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const unsigned short* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const unsigned int* values, int size) = 0;
    virtual int WriteObject(std::string settingName, const unsigned long* values, int size) = 0;

    // Matrices of size values stored row by row, columns values to a row.
    virtual int WriteObject(std::string settingName, const char* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const short* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const int* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const long* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const float* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const double* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const std::string* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const unsigned char* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const unsigned short* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const unsigned int* values, int columns, int size) = 0;
    virtual int WriteObject(std::string settingName, const unsigned long* values, int columns, int size) = 0;

    // A literal is a text: without this it would silently convert to bool.
    int WriteObject(std::string settingName, const char* value)
    {
        return WriteObject(std::move(settingName), std::string(value));
    }

    // Objects. The first form creates the object of the stored class when the variable is
    // null; an object given must be of exactly the stored class.
    virtual int ReadObject(std::string settingName, KAnyObject*& object) = 0;
    virtual int ReadObject(std::string settingName, KAnyObject& object) = 0;
    virtual int ReadObject(std::string settingName, KAnyObject** object) = 0;

    // Scalar readers, in the same order. A missing value leaves the variable unchanged.
    virtual int ReadObject(std::string settingName, char* value) = 0;
    virtual int ReadObject(std::string settingName, short* value) = 0;
    virtual int ReadObject(std::string settingName, int* value) = 0;
    virtual int ReadObject(std::string settingName, long* value) = 0;
    virtual int ReadObject(std::string settingName, float* value) = 0;
    virtual int ReadObject(std::string settingName, double* value) = 0;
    virtual int ReadObject(std::string settingName, bool* value);
    virtual int ReadObject(std::string settingName, std::string* value) = 0;
    virtual int ReadObject(std::string settingName, unsigned char* value) = 0;
    virtual int ReadObject(std::string settingName, unsigned short* value) = 0;
    virtual int ReadObject(std::string settingName, unsigned int* value) = 0;
    virtual int ReadObject(std::string settingName, unsigned long* value) = 0;

    virtual int ReadObject(std::string settingName, FltMatrix* matrix) = 0;

    // The first stored object whose class is of the given kind (a base class number); the
    // variable's object is read when it is of the stored class, and replaced when the stored
    // class derives from it. Code 1 here; the named form is implemented by no archive.
    virtual int ReadPolymorfObject(KAnyObject*& object, int baseClassNumber);
    virtual int ReadPolymorfObject(std::string settingName, KAnyObject*& object, int baseClassNumber);

    virtual int ReadObject(std::string settingName, KAnyObject** objects, int count) = 0;
    virtual int ReadObject(std::string settingName, KAnyObject* first, int count, int elementSize) = 0;

    // Arrays into the caller's buffer of size values; the stored length must be size.
    virtual int ReadObject(std::string settingName, char* values, int size) = 0;
    virtual int ReadObject(std::string settingName, short* values, int size) = 0;
    virtual int ReadObject(std::string settingName, int* values, int size) = 0;
    virtual int ReadObject(std::string settingName, long* values, int size) = 0;
    virtual int ReadObject(std::string settingName, float* values, int size) = 0;
    virtual int ReadObject(std::string settingName, double* values, int size) = 0;
    virtual int ReadObject(std::string settingName, std::string* values, int size) = 0;
    virtual int ReadObject(std::string settingName, unsigned short* values, int size) = 0;
    virtual int ReadObject(std::string settingName, unsigned int* values, int size) = 0;
    virtual int ReadObject(std::string settingName, unsigned long* values, int size) = 0;

    // Matrices into the caller's buffer of size values, columns values to a row.
    virtual int ReadObject(std::string settingName, char* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, short* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, int* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, long* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, float* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, double* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, std::string* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, unsigned short* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, unsigned int* values, int columns, int size) = 0;
    virtual int ReadObject(std::string settingName, unsigned long* values, int columns, int size) = 0;

    // Arrays of the stored length, made with new[] and owned by the caller, who releases them
    // with delete[]; an array the variable held before is released. Code 1 here.
    virtual int ReadObject(std::string settingName, char** values, int* size);
    virtual int ReadObject(std::string settingName, unsigned char** values, int* size);
    virtual int ReadObject(std::string settingName, short** values, int* size);
    virtual int ReadObject(std::string settingName, unsigned short** values, int* size);
    virtual int ReadObject(std::string settingName, int** values, int* size);
    virtual int ReadObject(std::string settingName, unsigned int** values, int* size);
    virtual int ReadObject(std::string settingName, long** values, int* size);
    virtual int ReadObject(std::string settingName, unsigned long** values, int* size);
    virtual int ReadObject(std::string settingName, float** values, int* size);
    virtual int ReadObject(std::string settingName, double** values, int* size);
    virtual int ReadObject(std::string settingName, std::string** values, int* size);

    // The text replaced by the upper-case hex text of its ECB encryption under the archive's
    // key. False, text unchanged, for an empty text.
    bool EncryptString(std::string& text) const;

    // The reverse, cut at the first NUL. False, text unchanged, for a text that is not whole
    // blocks of hex; a wrong key is not detected.
    bool DecryptString(std::string& hexText) const;

    // Anonymous reads that chain; a failure shows only in the error tree and the unchanged
    // variable.
    KArchive& operator>>(char& value) { return ReadAnonymous(value); }
    KArchive& operator>>(short& value) { return ReadAnonymous(value); }
    KArchive& operator>>(int& value) { return ReadAnonymous(value); }
    KArchive& operator>>(long& value) { return ReadAnonymous(value); }
    KArchive& operator>>(float& value) { return ReadAnonymous(value); }
    KArchive& operator>>(double& value) { return ReadAnonymous(value); }
    KArchive& operator>>(std::string& value) { return ReadAnonymous(value); }
    KArchive& operator>>(unsigned char& value) { return ReadAnonymous(value); }
    KArchive& operator>>(unsigned short& value) { return ReadAnonymous(value); }
    KArchive& operator>>(unsigned int& value) { return ReadAnonymous(value); }
    KArchive& operator>>(unsigned long& value) { return ReadAnonymous(value); }

    int GetEncryptionMode() const { return encryptionMode_; }
    bool IsEncrypted() const { return (encryptionMode_ & 0xFF) != 0; }
    const std::string& GetKey() const { return key_; }

    // The key an archive given an empty key uses; the event log's name tables use it too. It
    // is chosen when the program is built.
    static const std::string& GetDefaultKey();

protected:
    // Reports code 1 as a root error and returns it.
    int NotImplemented();

private:
    template <class T>
    KArchive& ReadAnonymous(T& value)
    {
        ReadObject(std::string(), &value);
        return *this;
    }

    int encryptionMode_;
    std::string key_;
};

#endif
