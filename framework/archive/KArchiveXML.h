#ifndef KARCHIVEXML_H
#define KARCHIVEXML_H

#include "archive/KArchive.h"
#include "archive/KArchiveFile.h"
#include "archive/KXmlDocument.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The framework's archive: every value is an element of one XML document, kept in memory and
// loaded from and saved to a file, as plain XML or as the hex text of the whole document
// encrypted with Blowfish.
//
// The document's root is "KArchiveXML" with version="2.0". A named value is an element that
// bears the setting name; an anonymous value is an element named by its type tag ("INT",
// "TEXT", ...) with a "ref" attribute, the running number of the write, by which anonymous
// values of one tag are read back in the order they were written, each once per archive
// object. A write replaces the element it finds for its tag in place, so an archive opened on
// an existing file is updated where it stands.
//
// A new archive is read-only with an empty document until Open or SetContents says otherwise.
// Destruction saves nothing: call Close to keep the changes.
class KArchiveXML : public KArchive {
public:
    // The search flag, when not 0, puts a new element after the child where the search
    // stopped instead of at the end of the level; every caller passes 0.
    KArchiveXML(const std::string& fileName, int searchFlag, bool encrypted, const std::string& key);
    ~KArchiveXML() override;

    const std::string& GetArchiveType() override;

    // The largest file Open reads. The largest file the system writes through an archive is
    // the event-log dump, about 6.5 MB (its ring of 131072 records in Base64 and the name
    // tables); settings files hold a few kilobytes. A larger file is no archive of the system,
    // and reading and parsing it would only cost time and memory.
    static constexpr std::size_t kLargestFile = 16 * 1024 * 1024;

    // Checks the file and loads it. Read-only: a missing file is 1125. For writing: a missing
    // file is created at once with an empty document; the file must be writable (1148). A file
    // that exists but cannot be read is an error, and one that is not a well-formed document,
    // or is larger than kLargestFile and so never read, gives 1126 under 1121. After any
    // failure the archive is read-only, so a later Close cannot overwrite the file.
    int Open(bool readOnly);

    // Opens for writing with a new document, without reading the file: Close then replaces
    // whatever the file holds, so a damaged earlier file never stands in the way. 1124 without
    // a file name.
    int OpenNew();

    // Saves the document unless the archive is read-only or has no file name. The file is
    // replaced whole: a failed or interrupted save leaves the previous file as it was. A link at
    // the file's name is replaced itself; the file it names is never written.
    int Close() override;

    // Replaces the document (an empty text starts a new one with the root element) and sets
    // the read-only flag. 1147 for a text that is not a well-formed document.
    virtual int SetContents(const std::string& text, bool readOnly);
    void SetContents(const std::string& text) override;
    std::string GetContents() override;

    using KArchive::WriteObject;

    // An object is an element bearing the setting name, or "SETTINGS" with "ref" when
    // anonymous, with the attributes "type" (class name) and "classID" (class number). 1114
    // when the object's own write fails.
    int WriteObject(std::string settingName, KAnyObject* object) override;
    int WriteObject(std::string settingName, KAnyObject& object) override;
    int WriteObject(std::string settingName, KAnyObject** object) override;

    int WriteObject(std::string settingName, char value) override;
    int WriteObject(std::string settingName, short value) override;
    int WriteObject(std::string settingName, int value) override;
    int WriteObject(std::string settingName, long value) override;
    int WriteObject(std::string settingName, float value) override;
    int WriteObject(std::string settingName, double value) override;
    int WriteObject(std::string settingName, bool value) override;
    // No XML document can hold a NUL byte: a text that holds one is refused with 1150, and
    // a text in an array, a matrix or a container fails that value with its own code on top.
    int WriteObject(std::string settingName, std::string value) override;
    int WriteObject(std::string settingName, unsigned char value) override;
    int WriteObject(std::string settingName, unsigned short value) override;
    int WriteObject(std::string settingName, unsigned int value) override;
    int WriteObject(std::string settingName, unsigned long value) override;

    // The matrix's bracket text as a text value.
    int WriteObject(std::string settingName, const FltMatrix& matrix) override;

    // An element bearing the setting name, or "ARRAY" with "ref", holding one cell per object
    // (named by the setting name, or "cell", and the index). 1117 when an object's own write
    // fails; the others are written all the same.
    int WriteObject(std::string settingName, KAnyObject** objects, int count) override;
    int WriteObject(std::string settingName, KAnyObject* first, int count, int elementSize) override;

    // An element bearing the setting name, or "ARRAY" with "ref", holding cell0, cell1, ...
    int WriteObject(std::string settingName, const char* values, int size) override;
    int WriteObject(std::string settingName, const short* values, int size) override;
    int WriteObject(std::string settingName, const int* values, int size) override;
    int WriteObject(std::string settingName, const long* values, int size) override;
    int WriteObject(std::string settingName, const float* values, int size) override;
    int WriteObject(std::string settingName, const double* values, int size) override;
    int WriteObject(std::string settingName, const std::string* values, int size) override;
    int WriteObject(std::string settingName, const unsigned char* values, int size) override;
    int WriteObject(std::string settingName, const unsigned short* values, int size) override;
    int WriteObject(std::string settingName, const unsigned int* values, int size) override;
    int WriteObject(std::string settingName, const unsigned long* values, int size) override;

    // An element bearing the setting name, or "MATRIX" with "ref", holding row0, row1, ...:
    // each row's values right-aligned in 20 characters and separated by "; ".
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

    // 1104 when no element matches, 1101 when the object given is not of the stored class,
    // 1102 when the stored class cannot be made, 1100 when the object's own read fails (an
    // object made stays with the caller).
    int ReadObject(std::string settingName, KAnyObject*& object) override;
    int ReadObject(std::string settingName, KAnyObject& object) override;
    int ReadObject(std::string settingName, KAnyObject** object) override;

    int ReadObject(std::string settingName, char* value) override;
    int ReadObject(std::string settingName, short* value) override;
    int ReadObject(std::string settingName, int* value) override;
    int ReadObject(std::string settingName, long* value) override;
    int ReadObject(std::string settingName, float* value) override;
    int ReadObject(std::string settingName, double* value) override;
    int ReadObject(std::string settingName, bool* value) override;
    int ReadObject(std::string settingName, std::string* value) override;
    int ReadObject(std::string settingName, unsigned char* value) override;
    int ReadObject(std::string settingName, unsigned short* value) override;
    int ReadObject(std::string settingName, unsigned int* value) override;
    int ReadObject(std::string settingName, unsigned long* value) override;

    // 1146 when the stored text is no matrix.
    int ReadObject(std::string settingName, FltMatrix* matrix) override;

    // Takes the children of the current level in document order, whatever their names, and
    // reads the first whose stored class fits: the variable's own class, or one of the given
    // kind that derives from the variable's class (or any of the kind when the variable is
    // null). A class outside the kind is passed over before anything is made or released; the
    // variable's object is released only once its replacement exists. 1104 when no child
    // fits, 1140 when no object of the class can be made, 1139 when the object's read fails.
    int ReadPolymorfObject(KAnyObject*& object, int baseClassNumber) override;
    using KArchive::ReadPolymorfObject;

    // Reads cell i into object i; a missing cell leaves its object as it is. 1108 when no
    // element matches, 1106 for a null array, 1105 when an object's read fails.
    int ReadObject(std::string settingName, KAnyObject** objects, int count) override;
    int ReadObject(std::string settingName, KAnyObject* first, int count, int elementSize) override;

    // 1141 when no element matches, 1111 when it holds other than size cells, 1110 for a null
    // buffer, 1109 when a cell cannot be read.
    int ReadObject(std::string settingName, char* values, int size) override;
    int ReadObject(std::string settingName, short* values, int size) override;
    int ReadObject(std::string settingName, int* values, int size) override;
    int ReadObject(std::string settingName, long* values, int size) override;
    int ReadObject(std::string settingName, float* values, int size) override;
    int ReadObject(std::string settingName, double* values, int size) override;
    int ReadObject(std::string settingName, std::string* values, int size) override;
    int ReadObject(std::string settingName, unsigned char* values, int size);
    int ReadObject(std::string settingName, unsigned short* values, int size) override;
    int ReadObject(std::string settingName, unsigned int* values, int size) override;
    int ReadObject(std::string settingName, unsigned long* values, int size) override;

    // 1136 for a column count below 1 or a size that is no whole number of rows, 1138 when no
    // element matches, 1137 for a null buffer, 1135 when a row is missing or holds fewer
    // than columns values (the rows before it are stored).
    int ReadObject(std::string settingName, char* values, int columns, int size) override;
    int ReadObject(std::string settingName, short* values, int columns, int size) override;
    int ReadObject(std::string settingName, int* values, int columns, int size) override;
    int ReadObject(std::string settingName, long* values, int columns, int size) override;
    int ReadObject(std::string settingName, float* values, int columns, int size) override;
    int ReadObject(std::string settingName, double* values, int columns, int size) override;
    int ReadObject(std::string settingName, std::string* values, int columns, int size) override;
    int ReadObject(std::string settingName, unsigned char* values, int columns, int size);
    int ReadObject(std::string settingName, unsigned short* values, int columns, int size) override;
    int ReadObject(std::string settingName, unsigned int* values, int columns, int size) override;
    int ReadObject(std::string settingName, unsigned long* values, int columns, int size) override;

    // The new array replaces the caller's only once every cell is read, so the variable always
    // holds a valid array. An empty stored array leaves both variables as they are. 1142 when
    // no element matches, 1143 when no array results (or an address is null), 1128 when a cell
    // cannot be read (the caller's array and size are left as they were).
    int ReadObject(std::string settingName, char** values, int* size) override;
    int ReadObject(std::string settingName, unsigned char** values, int* size) override;
    int ReadObject(std::string settingName, short** values, int* size) override;
    int ReadObject(std::string settingName, unsigned short** values, int* size) override;
    int ReadObject(std::string settingName, int** values, int* size) override;
    int ReadObject(std::string settingName, unsigned int** values, int* size) override;
    int ReadObject(std::string settingName, long** values, int* size) override;
    int ReadObject(std::string settingName, unsigned long** values, int* size) override;
    int ReadObject(std::string settingName, float** values, int* size) override;
    int ReadObject(std::string settingName, double** values, int* size) override;
    int ReadObject(std::string settingName, std::string** values, int* size) override;

    // A map as one element holding key0, data0, key1, data1, ... in ascending key order
    // (anonymous: "STLCONTAINER" with "ref"). 1127 when an entry cannot be written.
    int WriteContainer(std::string settingName, const std::map<int, std::string>& values);

    int WriteInt(std::string settingName, int value);
    int ReadIntInto(std::string settingName, int* value);

    // While set, the int and text readers continue after the element read last instead of
    // searching from the first child.
    void SetSequentialRead(bool sequential) { sequentialRead_ = sequential; }

    // A letter or underscore first, then only letters, digits, ".", "_" and "-".
    static bool IsValidTagName(const std::string& tag);

private:
    void NextReference() { ++referenceCounter_; }
    // Positions the current child on the first child with the tag that a write may take
    // over: one without "ref" or with the counter's. Without one, moves to where a new
    // element goes and returns false.
    bool FindReplaceableChild(const std::string& tag);
    bool ReplaceOrAddElement(const std::string& tag, const std::string& text);
    // ReplaceOrAddElement, then a new child where nothing was replaced, with "ref" when the
    // element is anonymous. The element is the current child afterwards.
    void PlaceElement(const std::string& tag, const std::string& text, bool anonymous);
    bool IsMatchingElement(const std::string& settingName, std::string_view tag);
    void MoveToLastChild();
    int CountChildElements();
    bool HasRootElement();
    void CreateRootElement();
    void EnterElement();
    void LeaveElement();

    // Before a compound read: from the root's first child at the top, else from the current
    // element's first child.
    void PlaceSearch();
    // The next child with the tag that IsMatchingElement takes, as the current child.
    bool FindMatchingChild(const std::string& settingName, std::string_view tag);

    // Objects.
    int AssignReference(KAnyObject* object);
    bool FindObjectElement(const std::string& tag, KAnyObject* object);
    void WriteObjectElement(const std::string& tag, KAnyObject* object);
    void SetClassAttributes(KAnyObject* object);
    int32_t ChildClassNumber() const;
    // The object's members inside the current child.
    int WriteMembers(KAnyObject* object);
    int ReadMembers(KAnyObject* object);
    // The objects at(0) to at(count - 1); "given" is false for a missing array. The first
    // object of a contiguous array gives the array element its class attributes.
    template <class At>
    int WriteObjectArray(const std::string& settingName, bool given, KAnyObject* first, int count, At at);
    template <class At>
    int ReadObjectArray(const std::string& settingName, bool given, int count, At at);

    // Arrays.
    template <class T>
    int WriteArray(std::string settingName, const T* values, int size);
    int LocateArray(const std::string& settingName, int notFoundCode, int& count);
    template <class T>
    int ReadCells(T* values, int count, int failedCode);
    template <class T>
    int ReadFixedArray(std::string settingName, T* values, int size);
    template <class T>
    int ReadArray(std::string settingName, T** values, int* size);

    // Matrices.
    template <class T>
    int WriteMatrix(std::string settingName, const T* values, int columns, int size);
    int WriteMatrixElement(const std::string& settingName, int rows, const std::vector<std::string>& rowTexts);
    template <class T>
    int ReadMatrix(std::string settingName, T* values, int columns, int size);

    // The scalar steps around the value's text.
    int WriteValue(const std::string& settingName, const char* typeTag, const std::string& text);
    // The value's text as the document holds it (or joined in `joined`).
    int FindValue(const std::string& settingName, const char* typeTag, bool keepPlace, bool haveTarget,
                  std::string& joined, std::string_view& text);
    template <class T, class Convert>
    int ReadValue(const std::string& settingName, const char* typeTag, bool keepPlace, T* value, Convert convert);

    // The file's document into the document; false with the reason. Takes the file's text.
    bool LoadFile(KArchiveFile::Contents& file, std::string& error);

    std::string fileName_;
    int32_t nestingDepth_ = 0;
    int32_t referenceCounter_ = 0;
    std::unordered_map<std::string, int32_t> readCounters_;
    int32_t searchFlag_;
    KXmlDocument document_;
    bool readOnly_ = true;
    bool sequentialRead_ = false;
};

#endif
