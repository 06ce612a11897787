/*
 * Sends a wheel-tracker calibration to the driver behind a four-byte head of server ID and
 * argument. GenerateEvent fills in the server ID and hands the message to the proxy with the
 * class's sending rule. The calibration member encodes and decodes the two halves, and UnitTest
 * checks that both directions agree.
 */
#include "api/wheeltracker/KMessageDriverProxy2Driver_WTSensorCalibData.h"

#include "api/driver/KT850DriverProxy.h"
#include "api/wheeltracker/KSelfTest.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <vector>

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_WTSensorCalibData, 289, KMessage)

namespace {

// Server ID and argument.
constexpr std::size_t kHeadLength = 4;

// Returns the encoded bytes, or an empty vector when encoding fails.
std::vector<uint8_t> BodyOf(const KMessage& message)
{
    std::vector<uint8_t> body(message.BodyLength());
    KMessageWriter writer(body.data(), body.size());
    if (message.Encode(writer) != 0)
        body.clear();
    return body;
}

}

KMessageDriverProxy2Driver_WTSensorCalibData::KMessageDriverProxy2Driver_WTSensorCalibData(
    KWTCameraCalibData* camera, KWTProbeCalibData* probe, uint16_t argument)
    : KMessage(0), calibration_(camera, probe), argument_(argument)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageDriverProxy2Driver_WTSensorCalibData::~KMessageDriverProxy2Driver_WTSensorCalibData() = default;

int KMessageDriverProxy2Driver_WTSensorCalibData::GenerateEvent(KT850DriverProxy* proxy)
{
    // Has to come before sending, because Encode writes serverID_ into the head.
    serverID_ = proxy->GetServerID();
    return proxy->SendCommand(*this, kRule);
}

uint16_t KMessageDriverProxy2Driver_WTSensorCalibData::BodyLength() const
{
    if (!calibration_.IsComplete())
        return 0;
    return ClampBodyLength(kHeadLength + calibration_.GetBodyLength());
}

int KMessageDriverProxy2Driver_WTSensorCalibData::Encode(KMessageWriter& writer) const
{
    if (!calibration_.IsComplete())
        return K_ROOT_ERROR(kErrorIncomplete);
    writer.WriteU16(serverID_);
    writer.WriteU16(argument_);
    if (writer.Failed() || calibration_.Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    return 0;
}

int KMessageDriverProxy2Driver_WTSensorCalibData::Decode(KMessageReader& reader)
{
    // The head goes straight into the members, so they may already be changed when a half then
    // fails.
    reader.ReadU16(serverID_);
    reader.ReadU16(argument_);
    if (reader.Failed() || calibration_.Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    return 0;
}

int KMessageDriverProxy2Driver_WTSensorCalibData::UnitTest() const
{
    KMessageDriverProxy2Driver_WTSensorCalibData copy;
    const int code = RoundTrip(*this, copy, BodyLength(), kErrorUnitTest);
    if (code != 0)
        return code;
    // Compares bytes, not members, which covers the head and both halves at once.
    if (BodyOf(copy) != BodyOf(*this))
        return K_ROOT_ERROR(kErrorUnitTest);
    // Both pointers are set here: an incomplete calibration does not encode, so the round trip
    // above would have ended the test.
    if (calibration_.GetCamera()->UnitTest() != 0 || calibration_.GetProbe()->UnitTest() != 0)
        return K_CASCADE_ERROR(kErrorUnitTest);
    return 0;
}
