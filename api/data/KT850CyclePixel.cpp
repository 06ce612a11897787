/*
 * Frames a cycle's pixel exposures as one message body and reads them back, leaving each exposure
 * to encode and decode itself. Sizes are settled first on both paths: Encode sums the exposures'
 * lengths before it writes, and Decode checks the count against the bytes left before it makes
 * exposures. Failures below come back under this class's own code, 7002, 7003 or 7006. Update does
 * no work on the pixels; it passes the notification on to the cycle's observers.
 */
#include "api/data/KT850CyclePixel.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <string>

K_IMPLEMENT_CLASS(KT850CyclePixel, 70, KMessage)

namespace {

const int kEncodeFailed = 7002;
const int kDecodeFailed = 7003;
const int kUpdateFailed = 7006;

// Only 7002, 7003 and 7006 are raised here; the others are the driver's, registered so that
// its reports read with their texts.
const KErrorRegistrar kErrors[] = {
    {7000, "KT850CyclePixel::Encode() Error: \n \t No exposures in cycle (KT850CYCLEPIXEL_EMPTYCYCLE)", 0},
    {7001, "KT850CyclePixel::GetNextCycleFromFrameGrabber(): Error \n \t (KT850CYCLEPIXEL_GETNEXTCYCLEFROMFRAMEGRABBER)", 0},
    {kEncodeFailed, "KT850CyclePixel::Encode(): Error (KT850CYCLEPIXEL_ENCODE)", 0},
    {kDecodeFailed, "KT850CyclePixel::Decode(): Error (KT850CYCLEPIXEL_DECODE)", 0},
    {7004, "KT850CyclePixel::ObservePixelCycle(): Error \n \t Function argument == Null pointer \n \t (KT850CYCLEPIXEL_OBSERVEPIXELCYCLE_NOPIXELCYCLEOBSERVED)", 0},
    {7005, "KT850CyclePixel::ObservePixelCycle(): Error \n \t This object has a number of exposures  different from\n \t the number of exposures of the cycle that is to be observed  \n \t (KT850CYCLEPIXEL_OBSERVEPIXELCYCLE_WRONGNUMBEROFEXPOSURES)", 0},
    {kUpdateFailed, "KT850CyclePixel::Update(): Error \n \t (KT850CYCLEPIXEL_UPDATE)", 0},
    {7007, "KT850CyclePixel::Update(): Error \n \t This object is notified by an object of the wrong class \n\t(KT850CYCLEPIXEL_UPDATE_NOTIFIEDBYWRONGOBJECT)", 0},
    {7009, "KT850CyclePixel::DoOperation():Error \n\t (KT850CYCLEPIXEL_DOOPERATION)", 0},
    {7010, "KT850CyclePixel::DoOperation():Error \n\t No operation specified \n\t(KT850CYCLEPIXEL_DOOPERATION_NOOPERATION)", 0},
};

const std::size_t kHeadLength = 4;
const std::size_t kMaxBodyLength = 0xFFFF;

}

KT850CyclePixel::KT850CyclePixel(uint16_t numberOfExposures)
{
    KRebuildOnNewCount(exposures_, numberOfExposures, [] { return std::make_unique<KT850ExposurePixel>(true); });
}

// Kept as size_t because the sum can pass 16 bits: an exposure with three full windows takes 86 +
// 2 x 6144 = 12374 bytes, so five make 61874 with the head and six make 74248. Asking each
// exposure for its length also normalises its window sizes.
std::size_t KT850CyclePixel::WireLength() const
{
    std::size_t length = kHeadLength;
    for (const auto& exposure : exposures_)
        length += exposure->BodyLength();
    return length;
}

uint16_t KT850CyclePixel::BodyLength() const
{
    return ClampBodyLength(WireLength());
}

int KT850CyclePixel::Encode(KMessageWriter& writer) const
{
    // Beyond 65535 bytes the length no longer says what would be written.
    const std::size_t length = WireLength();
    if (length > kMaxBodyLength)
        return K_ROOT_ERROR_DETAILS(kEncodeFailed, "body of " + std::to_string(length) + " bytes");

    writer.WriteU16(GetNumberOfExposures());
    writer.WriteU16(cycleNumber_);
    // The two head writes are not checked on their own; the writer's result picks up their failure
    // here.
    if (!KEncodeItems(writer, exposures_) || writer.Result() != 0)
        return K_CASCADE_ERROR(kEncodeFailed);
    return 0;
}

int KT850CyclePixel::Decode(KMessageReader& reader)
{
    uint16_t count = 0;
    uint16_t number = 0;
    reader.ReadU16(count);
    reader.ReadU16(number);
    // With a count of 10 at least 860 bytes must follow the head. This also catches a body that
    // ended within the head, and it comes before the cycle number is stored, so such a body leaves
    // the cycle as it was. An exposure that fails further on does not undo the new number.
    if (!reader.Require(count, KT850ExposurePixel::kMinBodyLength))
        return K_CASCADE_ERROR(kDecodeFailed);

    cycleNumber_ = number;
    // New exposures make their buffers as they decode.
    if (!KDecodeItems(reader, exposures_, count, [] { return std::make_unique<KT850ExposurePixel>(false); }))
        return K_CASCADE_ERROR(kDecodeFailed);
    return 0;
}

int KT850CyclePixel::Update(KAnyObject*)
{
    if (Notify() != 0)
        return K_CASCADE_ERROR(kUpdateFailed);
    return 0;
}
