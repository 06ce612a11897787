// The settings archive on a document from outside: opened from a file (plain, or encrypted as
// hex text) or set as contents, every kind of read on the names the document uses, writes,
// and the save. A saved document must load again and save to the same text.
//
// The first byte chooses the way in: bit 0 encrypted, bit 1 through a file, bit 2 the rest is
// the document itself and is enciphered here first (otherwise the rest is the file's bytes),
// bit 3 read-only.

#include "archive/KArchiveXML.h"
#include "fuzz_support.h"
#include "geometry/FltMatrix.h"
#include "object/KAnyObject.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A stored object with members of its own and a nested object, so that object reads recurse.
class KFuzzSetting : public KAnyObject {
    K_DECLARE_CLASS(KFuzzSetting)
    int number = 0;
    std::string text;
    KAnyObject* child = nullptr;

    ~KFuzzSetting() override { delete child; }
    int ReadObject(KArchive* archive) override
    {
        archive->ReadObject("number", &number);
        archive->ReadObject("text", &text);
        archive->ReadObject("child", child);
        return 0;
    }
    int WriteObject(KArchive* archive) override
    {
        archive->WriteObject("number", number);
        archive->WriteObject("text", text);
        if (child)
            archive->WriteObject("child", child);
        return 0;
    }
};

class KFuzzDerivedSetting : public KFuzzSetting {
    K_DECLARE_CLASS(KFuzzDerivedSetting)
};

K_IMPLEMENT_CLASS(KFuzzSetting, 9950, KAnyObject)
K_IMPLEMENT_CLASS(KFuzzDerivedSetting, 9951, KFuzzSetting)

const std::size_t kMaxNames = 6;

// The setting names of the document's top level, and the anonymous name.
std::vector<std::string> Names(const std::string& text)
{
    std::vector<std::string> names{""};
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        return names;
    for (pugi::xml_node n : doc.document_element().children()) {
        if (names.size() >= kMaxNames)
            break;
        if (n.type() == pugi::node_element)
            names.emplace_back(n.name());
    }
    return names;
}

template <class T>
void ReadScalar(KArchive& archive, const std::string& name)
{
    T value{};
    archive.ReadObject(name, &value);
}

template <class T>
void ReadArrays(KArchiveXML& archive, const std::string& name)
{
    T fixed[6] = {};
    archive.ReadObject(name, fixed, 3);
    archive.ReadObject(name, fixed, 2, 6);
    archive.ReadObject(name, fixed, 4, 6);

    // A read that fails must leave the caller's array valid, whichever way it ends.
    T* values = new T[1]();
    int size = 1;
    archive.ReadObject(name, &values, &size);
    fuzz::Check(values != nullptr && size >= 0, "an array read left no array");
    for (int i = 0; i < size; ++i) {
        volatile T copy = values[i];
        (void)copy;
    }
    delete[] values;
}

template <>
void ReadArrays<std::string>(KArchiveXML& archive, const std::string& name)
{
    std::string fixed[6];
    archive.ReadObject(name, fixed, 3);
    archive.ReadObject(name, fixed, 2, 6);
    std::string* values = new std::string[1];
    int size = 1;
    archive.ReadObject(name, &values, &size);
    fuzz::Check(values != nullptr && size >= 0, "an array read left no array");
    for (int i = 0; i < size; ++i)
        fuzz::Check(values[i].size() < (1u << 30), "a text read is out of bounds");
    delete[] values;
}

void ReadIntInto(KArchiveXML& archive, const std::string& name)
{
    int value = 0;
    archive.ReadIntInto(name, &value);
}

void ReadEverything(KArchiveXML& archive, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        ReadScalar<char>(archive, name);
        ReadScalar<short>(archive, name);
        ReadScalar<int>(archive, name);
        ReadScalar<long>(archive, name);
        ReadScalar<float>(archive, name);
        ReadScalar<double>(archive, name);
        ReadScalar<bool>(archive, name);
        ReadScalar<std::string>(archive, name);
        ReadScalar<unsigned char>(archive, name);
        ReadScalar<unsigned short>(archive, name);
        ReadScalar<unsigned int>(archive, name);
        ReadScalar<unsigned long>(archive, name);
        ReadIntInto(archive, name);

        FltMatrix matrix;
        archive.ReadObject(name, &matrix);

        ReadArrays<char>(archive, name);
        ReadArrays<unsigned char>(archive, name);
        ReadArrays<short>(archive, name);
        ReadArrays<unsigned short>(archive, name);
        ReadArrays<int>(archive, name);
        ReadArrays<unsigned int>(archive, name);
        ReadArrays<long>(archive, name);
        ReadArrays<unsigned long>(archive, name);
        ReadArrays<float>(archive, name);
        ReadArrays<double>(archive, name);
        ReadArrays<std::string>(archive, name);

        KAnyObject* made = nullptr;
        archive.ReadObject(name, made);
        delete made;
        KFuzzSetting given;
        archive.ReadObject(name, given);
        KFuzzSetting* objects[2] = {new KFuzzSetting, new KFuzzSetting};
        archive.ReadObject(name, reinterpret_cast<KAnyObject**>(objects), 2);
        delete objects[0];
        delete objects[1];
        KFuzzSetting contiguous[2];
        archive.ReadObject(name, contiguous, 2, sizeof(KFuzzSetting));
    }
    KAnyObject* polymorf = nullptr;
    archive.ReadPolymorfObject(polymorf, KFuzzSetting::classInfo.classNumber);
    delete polymorf;
    KAnyObject* held = new KFuzzSetting;
    archive.ReadPolymorfObject(held, KFuzzSetting::classInfo.classNumber);
    delete held;
}

void WriteSome(KArchiveXML& archive, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        archive.WriteObject(name, 42);
        archive.WriteObject(name, std::string("a & b < c\r\n"));
        const double values[4] = {1.5, -2, 1e300, 0};
        archive.WriteObject(name, values, 4);
        archive.WriteObject(name, values, 2, 4);
        KFuzzSetting setting;
        setting.child = new KFuzzDerivedSetting;
        archive.WriteObject(name, &setting);
    }
    archive.WriteContainer("map", {{1, "one"}, {2, "two"}});
}

// A saved document loads again, and saves to the same text: nothing is lost or grows per save.
void CheckRoundTrip(const std::string& saved)
{
    KArchiveXML again("", 0, false, "");
    fuzz::Check(again.SetContents(saved, true) == 0, "a saved document does not load again");
    const std::string savedAgain = again.GetContents();
    if (savedAgain != saved) {
        std::fprintf(stderr, "first save:\n%s\nsecond save:\n%s\n", saved.c_str(), savedAgain.c_str());
        fuzz::Fail("a saved document changes when saved again");
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const uint8_t how = data[0];
    const bool encrypted = how & 1;
    const bool viaFile = how & 2;
    const bool encipherHere = how & 4;
    const bool readOnly = how & 8;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> names = Names(text);

    static const std::string path = fuzz::ScratchPath("fuzz_archive_xml");
    KArchiveXML archive(viaFile ? path : "", 0, encrypted, "");
    if (encrypted && encipherHere)
        archive.EncryptString(text);

    int opened;
    if (viaFile) {
        fuzz::WriteFile(path, text);
        opened = archive.Open(readOnly);
    } else if (encrypted) {
        // Contents are always plain; the enciphered text is for the file.
        if (!archive.DecryptString(text))
            return 0;
        opened = archive.SetContents(text, readOnly);
    } else {
        opened = archive.SetContents(text, readOnly);
    }
    // The text-only form, as the client API replaces a document.
    KArchiveXML textOnly("", 0, false, "");
    textOnly.SetContents(text);
    textOnly.GetContents();
    if (opened != 0)
        return 0;

    ReadEverything(archive, names);
    if (!readOnly)
        WriteSome(archive, names);
    CheckRoundTrip(archive.GetContents());
    archive.Close();
    return 0;
}
