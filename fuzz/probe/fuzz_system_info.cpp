// The system-information record bodies, which travel inside the devices' messages: the base
// record, timing board, camera, controller (with its timing board and camera 0), the driver
// host's record and the board settings' base. Each body decoded is checked by the family's
// rules (fuzz_body.h); a copy of the record encodes to the same bytes, it prints, and its
// version comparison is symmetric.
//
// Input: a byte choosing the record, then bodies (a 16-bit length and the bytes each).

#include "fuzz_body.h"
#include "probe/core/KControllerInterfaceSettings.h"
#include "probe/core/KSystemInfo.h"
#include "probe/core/KSystemInfoCamera.h"
#include "probe/core/KSystemInfoController.h"
#include "probe/core/KSystemInfoLord.h"
#include "probe/core/KSystemInfoTimingBoard.h"

#include <cstdint>
#include <sstream>
#include <vector>

namespace {

template <class Record>
void Use(KMessage& message)
{
    const Record& record = static_cast<const Record&>(message);
    const Record copy(record);
    fuzz::Check(fuzz::EncodeBody(copy) == fuzz::EncodeBody(record), "a copied record encodes to other bytes");
    std::ostringstream text;
    record.Print(text);

    KSystemInfo other;
    other.SetSoftwareVersion(record.GetHardwareSerialNumber());
    fuzz::Check(record.IsSoftwareVersion(other.GetSoftwareVersion()) == other.IsSoftwareVersion(record.GetSoftwareVersion()),
                "comparing software versions is not symmetric");
}

template <class Record>
fuzz::BodyKind Kind()
{
    fuzz::BodyKind kind;
    kind.make = fuzz::Make<Record>();
    kind.use = Use<Record>;
    return kind;
}

const std::vector<fuzz::BodyKind>& Kinds()
{
    static const std::vector<fuzz::BodyKind> kinds = [] {
        std::vector<fuzz::BodyKind> made = {Kind<KSystemInfo>(), Kind<KSystemInfoTimingBoard>(),
                                            Kind<KSystemInfoCamera>(), Kind<KSystemInfoController>(),
                                            Kind<KSystemInfoLord>()};
        // No fields: nothing to change.
        fuzz::BodyKind settings;
        settings.make = fuzz::Make<KControllerInterfaceSettings>();
        settings.keepsOnFailure = true;
        made.push_back(settings);
        return made;
    }();
    return kinds;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::ClearErrors();
    fuzz::DecodeSelected(Kinds(), data, size);
    return 0;
}
