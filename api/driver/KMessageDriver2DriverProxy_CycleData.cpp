#include "api/driver/KMessageDriver2DriverProxy_CycleData.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KMessageDriverProxy2Driver_CycleDataReceived.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <algorithm>

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_CycleData, 295, KMessage)

namespace {

const char* const kClass = "KMessageDriver2DriverProxy_CycleData";

// 29501 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {29500, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
    {29501, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {29502, KDriverMessageErrorText(kClass, "Encode"), 0},
    {29503, KDriverMessageErrorText(kClass, "Decode"), 0},
};

constexpr std::size_t kHeadLength = 5;

}

KMessageDriver2DriverProxy_CycleData::KMessageDriver2DriverProxy_CycleData(
    uint16_t numberOfControllers, const uint16_t* cameraMasks, uint16_t requestedData, KCycleData* const* cycles,
    KT850CycleCentroid* const* centroids, KT850CyclePixel* const* pixels, KT850CameraTemperature* const* temperatures)
    : numberOfControllers_(std::min<uint16_t>(numberOfControllers, kMaximumControllers)), requestedData_(requestedData)
{
    for (int i = 0; i < numberOfControllers_; ++i) {
        cameraMasks_[i] = cameraMasks ? cameraMasks[i] : 0;
        KControllerCycleParts& parts = parts_[i];
        parts.cycle = cycles ? cycles[i] : nullptr;
        if ((cameraMasks_[i] & 1) == 0)
            continue;
        parts.centroid = centroids ? centroids[i] : nullptr;
        parts.pixel = pixels ? pixels[i] : nullptr;
        parts.temperature = temperatures ? temperatures[i] : nullptr;
    }
}

uint16_t KMessageDriver2DriverProxy_CycleData::GetCameraMask(int controller) const
{
    return controller >= 0 && controller < kMaximumControllers ? cameraMasks_[controller] : 0;
}

uint16_t KMessageDriver2DriverProxy_CycleData::BodyLength() const
{
    std::size_t length = kHeadLength + 2u * numberOfControllers_;
    for (int i = 0; i < numberOfControllers_; ++i)
        length += parts_[i].BodyLength(cameraMasks_[i], requestedData_);
    return ClampBodyLength(length);
}

uint64_t KMessageDriver2DriverProxy_CycleData::LayoutLength(uint16_t numberOfControllers, const uint16_t* cameraMasks,
                                                           uint16_t requestedData, uint32_t markers,
                                                           const uint16_t (&windowPixels)[3])
{
    const uint16_t controllers = std::min<uint16_t>(numberOfControllers, kMaximumControllers);
    uint64_t length = kHeadLength + 2u * controllers;
    for (int i = 0; i < controllers; ++i)
        length += KControllerCycleParts::LayoutLength(cameraMasks ? cameraMasks[i] : 0, requestedData, markers,
                                                      windowPixels);
    return length;
}

int KMessageDriver2DriverProxy_CycleData::Encode(KMessageWriter& writer) const
{
    writer.WriteU8(invalid_);
    writer.WriteU16(numberOfControllers_);
    writer.WriteU16(requestedData_);
    for (int i = 0; i < numberOfControllers_; ++i)
        writer.WriteU16(cameraMasks_[i]);
    if (writer.Result() != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    for (int i = 0; i < numberOfControllers_; ++i) {
        if (parts_[i].Encode(writer, cameraMasks_[i], requestedData_) != 0)
            return K_CASCADE_ERROR(kErrorEncode);
    }
    return 0;
}

int KMessageDriver2DriverProxy_CycleData::Decode(KMessageReader& reader)
{
    // A cycle that does not decode is still reacted to (counted); it carries a mark only once
    // its head was read, never the mark of the cycle decoded before.
    hasCycleNumber_ = false;
    invalid_ = 0;
    uint8_t invalid = 0;
    uint16_t n = 0;
    uint16_t flags = 0;
    reader.ReadU8(invalid);
    reader.ReadU16(n);
    reader.ReadU16(flags);
    if (reader.Failed())
        return K_CASCADE_ERROR(kErrorDecode);
    // The template holds eight controllers; what a ninth would carry has nowhere to go.
    if (n > kMaximumControllers) {
        K_ROOT_ERROR(kErrorDecode);
        return kErrorDecode;
    }
    std::array<uint16_t, kMaximumControllers> masks {};
    for (int i = 0; i < n; ++i)
        reader.ReadU16(masks[i]);
    if (reader.Failed())
        return K_CASCADE_ERROR(kErrorDecode);
    // Every kind of controller cycle begins with its number: it is read here whether or not
    // there is an object to decode the cycle into.
    KMessageRecord<2> number;
    hasCycleNumber_ = n > 0 && reader.Remaining() >= 2 && reader.PeekRecord(number);
    cycleNumber_ = number.U16(0);

    invalid_ = invalid;
    numberOfControllers_ = n;
    requestedData_ = flags;
    cameraMasks_ = masks;
    for (int i = 0; i < n; ++i) {
        if (parts_[i].Decode(reader, cameraMasks_[i], requestedData_) != 0)
            return K_CASCADE_ERROR(kErrorDecode);
    }
    return 0;
}

int KMessageDriver2DriverProxy_CycleData::ReactToEvent(KT850DriverProxy* proxy)
{
    // The mark is only ever raised here: a valid cycle that follows an invalid one, in the batch
    // a stream left waiting, does not make the data valid again. What clears it is the proxy's.
    if (invalid_ != 0)
        proxy->SetDataInvalid(true);
    uint16_t count = static_cast<uint16_t>(proxy->GetReceivedCycleCount() + 1);
    if (count > (proxy->GetAcknowledgeWindow() >> 3)) {
        KMessageDriverProxy2Driver_CycleDataReceived notice(count, proxy->GetServerID());
        if (proxy->GenerateEvent(&notice) != 0)
            return K_CASCADE_ERROR(kErrorReactToEvent);
        count = 0;
    }
    proxy->SetReceivedCycleCount(count);
    return 0;
}
