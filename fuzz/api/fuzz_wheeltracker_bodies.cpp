// The wheel-tracker bodies from outside: the first byte chooses the record or message, the
// rest is its body. A body that decodes reports the length it was read from and encodes to as
// many bytes, which decode again to a record that encodes to the same bytes. (The same bytes
// as the input but for the sizes of a zone without elements, which read as 0 x 0.)

#include "api/wheeltracker/KMessageApplicationPC2Controller_WTSensorCalibData.h"
#include "api/wheeltracker/KMessageDriverProxy2Driver_WTSensorCalibData.h"
#include "api/wheeltracker/KWTCameraCalibData.h"
#include "api/wheeltracker/KWTProbeCalibData.h"
#include "api/wheeltracker/KWheelTrackerDomainList.h"
#include "fuzz_support.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

template <class Record>
std::size_t LengthOf(const Record& record)
{
    if constexpr (std::is_base_of<KMessage, Record>::value)
        return record.BodyLength();
    else
        return record.GetBodyLength();
}

template <class Record>
std::vector<uint8_t> EncodeWhole(const Record& record, std::size_t length)
{
    std::vector<uint8_t> bytes(length + 8);
    KMessageWriter writer(bytes.data(), bytes.size());
    fuzz::Check(record.Encode(writer) == 0, "a decoded body does not encode");
    fuzz::Check(writer.Written() == length, "a decoded body encodes to another length");
    bytes.resize(length);
    return bytes;
}

template <class Record, class Make>
void Run(Make make, const std::vector<uint8_t>& body)
{
    const std::unique_ptr<Record> record = make();
    KMessageReader reader(body.data(), body.size());
    if (record->Decode(reader) != 0) {
        fuzz::Check(KErrorHandler::GetInstance()->GetRootErrorCode() != 0, "a refused body leaves no error");
        return;
    }
    const std::size_t consumed = reader.Consumed();
    // Message lengths stop at 16 bits.
    if (consumed >= 0xFFFF)
        return;
    fuzz::Check(LengthOf(*record) == consumed, "the body length is not what was read");
    const std::vector<uint8_t> once = EncodeWhole(*record, consumed);

    const std::unique_ptr<Record> again = make();
    KMessageReader second(once.data(), once.size());
    fuzz::Check(again->Decode(second) == 0 && second.Consumed() == once.size(), "an encoded body does not decode");
    fuzz::Check(EncodeWhole(*again, once.size()) == once, "a body read again encodes to other bytes");
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz::ClearErrors();
    // The body in a heap block of its own size, so that a read past it is caught.
    const std::vector<uint8_t> body(data + 1, data + size);
    switch (data[0] % 5) {
    case 0:
        Run<KWheelTrackerDomainList>([] { return std::make_unique<KWheelTrackerDomainList>(); }, body);
        break;
    case 1:
        Run<KWTCameraCalibData>([] { return std::make_unique<KWTCameraCalibData>(2); }, body);
        break;
    case 2:
        Run<KWTProbeCalibData>([] { return std::make_unique<KWTProbeCalibData>(); }, body);
        break;
    case 3:
        Run<KMessageApplicationPC2Controller_WTSensorCalibData>(
            [] { return std::make_unique<KMessageApplicationPC2Controller_WTSensorCalibData>(); }, body);
        break;
    default:
        Run<KMessageDriverProxy2Driver_WTSensorCalibData>(
            [] { return std::make_unique<KMessageDriverProxy2Driver_WTSensorCalibData>(); }, body);
        break;
    }
    return 0;
}
