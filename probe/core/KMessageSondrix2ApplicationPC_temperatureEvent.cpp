/*
 * Carries a temperature change of one probe sensor to the application PC as a body of two signed
 * 16-bit values. GenerateEvent hands the object to the link, while Encode and Decode turn the
 * fields into the body and back and must agree with each other and with BodyLength.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_temperatureEvent.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

// The number 431 also stands in kNamedMessageClasses in KSondrixConnectionToCorvel.cpp, which is
// how the log dumps get this class's name; change both together.
K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_temperatureEvent, 431, KMessage)

namespace {

// The reaction's code is registered, but the probe process never receives this message.
const KErrorRegistrar kErrors[] = {
    {43100, "KMessageSondrix2ApplicationPC_temperatureEvent::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_TEMPERATUREEVENT_GENERATEEVENT)", 0},
    {43101, "KMessageSondrix2ApplicationPC_temperatureEvent::ReactToEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_TEMPERATUREEVENT_REACTTOEVENT)", 0},
};

}

// Zeroes both fields, so that an object made without values holds defined ones until Decode fills
// it.
KMessageSondrix2ApplicationPC_temperatureEvent::KMessageSondrix2ApplicationPC_temperatureEvent()
    : KMessageSondrix2ApplicationPC_temperatureEvent(0, 0, 0)
{
}

KMessageSondrix2ApplicationPC_temperatureEvent::KMessageSondrix2ApplicationPC_temperatureEvent(int16_t sensor, int16_t temperature, uint16_t replyTo)
    : KMessage(replyTo), sensor_(sensor), temperature_(temperature)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_temperatureEvent::~KMessageSondrix2ApplicationPC_temperatureEvent()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

// Two int16_t fields of 2 bytes each make 4; a field added to Encode and Decode has to be counted
// here too.
uint16_t KMessageSondrix2ApplicationPC_temperatureEvent::BodyLength() const
{
    return 4;
}

int KMessageSondrix2ApplicationPC_temperatureEvent::Encode(KMessageWriter& writer) const
{
    writer.WriteI16(sensor_);
    writer.WriteI16(temperature_);
    // The single writes are not checked; one result is asked for after both.
    return writer.Result();
}

int KMessageSondrix2ApplicationPC_temperatureEvent::Decode(KMessageReader& reader)
{
    reader.ReadI16(sensor_);
    reader.ReadI16(temperature_);
    return reader.Result();
}

int KMessageSondrix2ApplicationPC_temperatureEvent::GenerateEvent(KConnectionToCorvel* link)
{
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
