// The settings the client API keeps, sends and stores: sensor, camera, cycle, timing-board and
// interface-board settings, the data-exchange mode, the things to observe, and the driver's
// system information.
//
//   bodies (even selector byte): each body decoded is checked by the family's rules
//     (fuzz_body.h); the sensor, camera and board settings promise that a refused body
//     changes nothing;
//   settings documents (odd selector byte): the record is read from the element "S" of the
//     document; what reads is written to a new document, and that document reads to a record
//     that writes the same document again.
//
// Input: the selector byte (its upper bits choose the record), then the bodies (a 16-bit
// length and the bytes each) or the document.

#include "api/settings/KControllerInterfaceBoardSettings.h"
#include "api/settings/KDataExchangeMode.h"
#include "api/settings/KSystemInfoDriver.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "api/settings/KT850SensorSettings.h"
#include "api/settings/KThingsToObserve.h"
#include "api/settings/KTimingBoardSettings.h"
#include "archive/KArchiveXML.h"
#include "fuzz_body.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <class T>
void Printed(KMessage& message)
{
    std::ostringstream out;
    static_cast<T&>(message).Print(out);
}

// A body without board settings keeps those the record held.
bool CycleHoldsWhatWasRead(const KMessage& message, bool fresh)
{
    return fresh || static_cast<const KT850CycleSettings&>(message).GetControllerInterfaceSettings() == nullptr;
}

const std::vector<fuzz::BodyKind>& BodyKinds()
{
    using fuzz::Kind;
    using fuzz::Make;
    static const std::vector<fuzz::BodyKind> kinds = {
        Kind(Make<KT850SensorSettings>(), true),
        Kind(Make<KT850CameraSettings>(), true),
        Kind(Make<KTimingBoardSettings>(), true, Printed<KTimingBoardSettings>),
        Kind(Make<KControllerInterfaceBoardSettings>(), true, Printed<KControllerInterfaceBoardSettings>),
        Kind(Make<KT850CycleSettings>(), false, nullptr, CycleHoldsWhatWasRead),
        Kind(Make<KSystemInfoDriver>(), false, Printed<KSystemInfoDriver>),
    };
    return kinds;
}

using ObjectPtr = std::unique_ptr<KAnyObject>;

const std::vector<std::function<ObjectPtr()>>& DocumentKinds()
{
    static const std::vector<std::function<ObjectPtr()>> kinds = {
        [] { return ObjectPtr(new KT850SensorSettings); },
        [] { return ObjectPtr(new KT850CameraSettings); },
        [] { return ObjectPtr(new KTimingBoardSettings); },
        [] { return ObjectPtr(new KControllerInterfaceBoardSettings); },
        [] { return ObjectPtr(new KT850CycleSettings); },
        [] { return ObjectPtr(new KDataExchangeMode); },
        [] { return ObjectPtr(new KThingsToObserve); },
    };
    return kinds;
}

// The document holding the object under "S".
std::string Written(KAnyObject& object)
{
    KArchiveXML archive("", 0, false, "");
    archive.SetContents("", false);
    fuzz::Check(archive.WriteObject("S", object) == 0, "settings read do not write");
    return archive.GetContents();
}

int Read(const std::string& document, KAnyObject& object)
{
    KArchiveXML archive("", 0, false, "");
    if (archive.SetContents(document, true) != 0)
        return -1;
    return archive.ReadObject("S", object);
}

void ReadDocument(const std::function<ObjectPtr()>& make, const std::string& document)
{
    const ObjectPtr object = make();
    fuzz::ClearErrors();
    if (Read(document, *object) != 0)
        return;
    const std::string once = Written(*object);
    const ObjectPtr again = make();
    fuzz::Check(Read(once, *again) == 0, "written settings do not read");
    fuzz::Check(Written(*again) == once, "written settings read to others");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const std::size_t which = data[0] >> 1;
    if (data[0] % 2 == 0) {
        const std::vector<fuzz::BodyKind>& kinds = BodyKinds();
        fuzz::DecodeBodies(kinds[which % kinds.size()], data + 1, size - 1);
    } else {
        const auto& kinds = DocumentKinds();
        ReadDocument(kinds[which % kinds.size()], std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    return 0;
}
