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
    return fuzz::Kind(fuzz::Make<Record>(), false, Use<Record>);
}

const std::vector<fuzz::BodyKind>& Kinds()
{
    // The settings base has no fields: nothing to change.
    static const std::vector<fuzz::BodyKind> kinds = {
        Kind<KSystemInfo>(), Kind<KSystemInfoTimingBoard>(), Kind<KSystemInfoCamera>(), Kind<KSystemInfoController>(),
        Kind<KSystemInfoLord>(), fuzz::Kind(fuzz::Make<KControllerInterfaceSettings>(), true)};
    return kinds;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::DecodeSelected(Kinds(), data, size);
    return 0;
}
