#ifndef KARCHIVEXML_H
#define KARCHIVEXML_H

#include "archive/KArchive.h"
#include "archive/KXmlDocument.h"

#include <cstdint>
#include <map>
#include <string>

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

    // Checks the file and loads it. Read-only: a missing file is 1125. For writing: a missing
    // file is created at once with an empty document; the file must be writable (1148). A file
    // that exists but cannot be read is an error, and one that is not a well-formed document
    // gives 1126 under 1121. After any failure the archive is read-only, so a later Close
    // cannot overwrite the file.
    int Open(bool readOnly);

    // Opens for writing with a new document, without reading the file: Close then replaces
    // whatever the file holds, so a damaged earlier file never stands in the way. 1124 without
    // a file name.
    int OpenNew();

    // Saves the document unless the archive is read-only or has no file name. The file is
    // replaced whole: a failed or interrupted save leaves the previous file as it was.
    int Close() override;

    // Replaces the document (an empty text starts a new one with the root element) and sets
    // the read-only flag. 1147 for a text that is not a well-formed document.
    virtual int SetContents(const std::string& text, bool readOnly);
    void SetContents(const std::string& text) override;
    std::string GetContents() override;

    using KArchive::WriteObject;
    int WriteObject(std::string settingName, char value) override;
    int WriteObject(std::string settingName, short value) override;
    int WriteObject(std::string settingName, int value) override;
    int WriteObject(std::string settingName, long value) override;
    int WriteObject(std::string settingName, float value) override;
    int WriteObject(std::string settingName, double value) override;
    int WriteObject(std::string settingName, bool value) override;
    int WriteObject(std::string settingName, std::string value) override;
    int WriteObject(std::string settingName, unsigned char value) override;
    int WriteObject(std::string settingName, unsigned short value) override;
    int WriteObject(std::string settingName, unsigned int value) override;
    int WriteObject(std::string settingName, unsigned long value) override;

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
    bool ReplaceOrAddElement(const std::string& tag, const std::string& text);
    // ReplaceOrAddElement, then a new child where nothing was replaced, with "ref" when the
    // element is anonymous. The element is the current child afterwards.
    void PlaceElement(const std::string& tag, const std::string& text, bool anonymous);
    bool IsMatchingElement(const std::string& settingName, const std::string& tag);
    void MoveToLastChild();
    int CountChildElements();
    bool HasRootElement();
    void CreateRootElement();
    void EnterElement();
    void LeaveElement();

    // The scalar steps around the value's text.
    int WriteValue(const std::string& settingName, const char* typeTag, const std::string& text);
    int FindValue(const std::string& settingName, const char* typeTag, bool keepPlace, bool haveTarget,
                  std::string& text);
    template <class T, class Convert>
    int ReadValue(const std::string& settingName, const char* typeTag, bool keepPlace, T* value, Convert convert);

    // The file's document into the document; false with the reason.
    bool LoadFile(std::string& error);

    std::string fileName_;
    int32_t nestingDepth_ = 0;
    int32_t referenceCounter_ = 0;
    std::map<std::string, int32_t> readCounters_;
    int32_t searchFlag_;
    KXmlDocument document_;
    bool readOnly_ = true;
    bool sequentialRead_ = false;
};

#endif
