/*
 * Supplies a message that behaves as a plain acknowledgement: length, encoding and decoding go to
 * KMessageAcknowledgement, and event generation goes to KMessage. The constructor names two timing
 * points and logs the construction.
 */
#include "message/KMessageDriverProxy2T850Config_registerWithDriver.h"

#include "log/KLogEvents.h"
#include "log/KLogger.h"

// The bare form of the probe process and the launcher: no record, an empty body.

K_IMPLEMENT_CLASS(KMessageDriverProxy2T850Config_registerWithDriver, 341, KMessageAcknowledgement)

KMessageDriverProxy2T850Config_registerWithDriver::KMessageDriverProxy2T850Config_registerWithDriver(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    KLogger::RegisterTimingPointName(classInfo.classNumber, 0, "ReactToEvent()");
    KLogger::RegisterTimingPointName(classInfo.classNumber, 1, "GenerateEvent()");
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageDriverProxy2T850Config_registerWithDriver::~KMessageDriverProxy2T850Config_registerWithDriver() = default;

// The record pointer stays null here, so it is not consulted. BodyLength, Encode and Decode must
// keep delegating to the same base, otherwise the announced length and the bytes written could
// disagree.
uint16_t KMessageDriverProxy2T850Config_registerWithDriver::BodyLength() const
{
    return KMessageAcknowledgement::BodyLength();
}

int KMessageDriverProxy2T850Config_registerWithDriver::Encode(KMessageWriter& writer) const
{
    return KMessageAcknowledgement::Encode(writer);
}

int KMessageDriverProxy2T850Config_registerWithDriver::Decode(KMessageReader& reader)
{
    return KMessageAcknowledgement::Decode(reader);
}

int KMessageDriverProxy2T850Config_registerWithDriver::GenerateEvent(KT850DriverProxy* proxy)
{
    return KMessage::GenerateEvent(proxy);
}
