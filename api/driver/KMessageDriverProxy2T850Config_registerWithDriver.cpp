/*
 * Announces the client API over the proxy's UDP config connection with a message whose body is a
 * driver record that the message owns. Length, encoding and decoding are passed straight to that
 * record. GenerateEvent refills the record from the proxy before it sends, and returns without
 * waiting for an answer.
 */
#include "message/KMessageDriverProxy2T850Config_registerWithDriver.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/settings/KSystemInfoDriver.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "net/KNetObjectEthernetUDP.h"

// The client API's form: the body is the embedded driver record.

K_IMPLEMENT_CLASS(KMessageDriverProxy2T850Config_registerWithDriver, 341, KMessageAcknowledgement)

namespace {

const KErrorRegistrar kErrors[] = {
    {34100, "KMessageDriverProxy2T850Config_registerWithDriver::Encode(): Error \n \t (KMESSAGEDRIVERPROXY2T850CONFIG_REGISTERWITHDRIVER_ENCODE)", 0},
    {34101, KDriverMessageErrorText("KMessageDriverProxy2T850Config_registerWithDriver", "GenerateEvent"), 0},
    {34102, "KMessageDriverProxy2T850Config_registerWithDriver::Decode(): Error \n \t (KMESSAGEDRIVERPROXY2T850CONFIG_REGISTERWITHDRIVER_DECODE)", 0},
};

}

KMessageDriverProxy2T850Config_registerWithDriver::KMessageDriverProxy2T850Config_registerWithDriver(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo), record_(std::make_unique<KSystemInfoDriver>())
{
    KLogger::RegisterTimingPointName(classInfo.classNumber, 0, "ReactToEvent()");
    KLogger::RegisterTimingPointName(classInfo.classNumber, 1, "GenerateEvent()");
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

// Defaulted here, where KSystemInfoDriver is a complete type, as a unique_ptr needs to delete its
// object.
KMessageDriverProxy2T850Config_registerWithDriver::~KMessageDriverProxy2T850Config_registerWithDriver() = default;

KSystemInfoDriver* KMessageDriverProxy2T850Config_registerWithDriver::GetSystemInfoDriver() const
{
    // The cast relies on the constructor having made a KSystemInfoDriver. The message keeps
    // ownership, so the pointer must not be deleted or outlive it.
    return static_cast<KSystemInfoDriver*>(record_.get());
}

uint16_t KMessageDriverProxy2T850Config_registerWithDriver::BodyLength() const
{
    return record_->BodyLength();
}

int KMessageDriverProxy2T850Config_registerWithDriver::Encode(KMessageWriter& writer) const
{
    if (record_->Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    return 0;
}

int KMessageDriverProxy2T850Config_registerWithDriver::Decode(KMessageReader& reader)
{
    if (record_->Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    return 0;
}

int KMessageDriverProxy2T850Config_registerWithDriver::GenerateEvent(KT850DriverProxy* proxy)
{
    // The client API describes itself with the proxy's record, which holds the client API's
    // own defaults until a driver has reported its devices; it serves no controller.
    GetSystemInfoDriver()->CopyFrom(&proxy->GetSystemInfoDriver());
    // Must follow the copy, which could otherwise put the proxy's count back; only this message's
    // record is changed.
    GetSystemInfoDriver()->SetNumberOfControllers(0);
    KNetObjectEthernetUDP* connection = proxy->GetConfigConnection();
    // No lower call has reported an error at this point, so this one is a root error, while a
    // failed Send is cascaded. The record has been refilled by then even though nothing is sent.
    if (!connection)
        return K_ROOT_ERROR(kErrorGenerateEvent);
    if (connection->Send(this) != 0)
        return K_CASCADE_ERROR(kErrorGenerateEvent);
    return 0;
}
