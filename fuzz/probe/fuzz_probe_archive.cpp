// The probe process's archive forms from outside: the port's settings file and any of its
// records stored in a settings document.
//
//   0: the settings file, read as start-up reads it; settings that read are written to a new
//      document, which reads to the same five values; a file that fails leaves 42200 on top
//      of the error tree;
//   1: the object under "S", made from the class the document names; one that reads is
//      written to a new document, which reads to an object of the same class writing the same
//      document again.
//
// Input: a byte choosing the form, then the document.

#include "archive/KArchiveXML.h"
#include "fuzz_support.h"
#include "probe/core/KSondrixSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

namespace {

auto Values(const KSondrixSettings& s)
{
    return std::make_tuple(s.GetBaudRate(), s.GetWordLength(), s.GetStopBits(), s.GetParity(), s.GetDiagnosticMode());
}

bool Load(KArchiveXML& archive, const std::string& document)
{
    return archive.SetContents(document, true) == 0;
}

void SettingsFile(const std::string& document)
{
    KArchiveXML archive("", 0, false, "");
    if (!Load(archive, document))
        return;
    KSondrixSettings settings;
    fuzz::ClearErrors();
    if (settings.ReadObject(&archive) != 0) {
        fuzz::Check(fuzz::LastError() == KSondrixSettings::kErrorReadObject,
                    "a settings file that fails leaves another error");
        return;
    }
    KArchiveXML written("", 0, false, "");
    written.SetContents("", false);
    fuzz::Check(settings.WriteObject(&written) == 0, "settings read do not write");
    KArchiveXML again("", 0, false, "");
    fuzz::Check(Load(again, written.GetContents()), "written settings are no document");
    KSondrixSettings read;
    read.SetDiagnosticMode("left over");
    fuzz::Check(read.ReadObject(&again) == 0, "written settings do not read");
    fuzz::Check(Values(read) == Values(settings), "written settings read to other values");
}

std::string Written(KAnyObject* object)
{
    KArchiveXML archive("", 0, false, "");
    archive.SetContents("", false);
    fuzz::Check(archive.WriteObject("S", object) == 0, "an object read does not write");
    return archive.GetContents();
}

std::unique_ptr<KAnyObject> ReadObject(const std::string& document)
{
    KArchiveXML archive("", 0, false, "");
    if (!Load(archive, document))
        return nullptr;
    KAnyObject* object = nullptr;
    const int result = archive.ReadObject("S", object);
    std::unique_ptr<KAnyObject> owned(object);
    return result == 0 ? std::move(owned) : nullptr;
}

void StoredObject(const std::string& document)
{
    fuzz::ClearErrors();
    const std::unique_ptr<KAnyObject> object = ReadObject(document);
    if (!object)
        return;
    const std::string once = Written(object.get());
    const std::unique_ptr<KAnyObject> again = ReadObject(once);
    fuzz::Check(again && again->GetClassID() == object->GetClassID(), "a written object reads as another class");
    fuzz::Check(Written(again.get()) == once, "a written object reads to another");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const std::string document(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        SettingsFile(document);
    else
        StoredObject(document);
    return 0;
}
