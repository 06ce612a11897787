/*
 * Tells the application PC about a button change in a body of two i16 values, the button index
 * first and the event code second. The constructor also writes both values to the log as timing
 * points, and GenerateEvent sends the message over the link's command connection.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_buttonEvent.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_buttonEvent, 432, KMessage)

namespace {

const KErrorRegistrar kErrors[] = {
    {43200, "KMessageSondrix2ApplicationPC_buttonEvent::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_BUTTONEVENT_GENERATEEVENT)", 0},
};

// Both points are logged under class number 432, so their numbers must differ to keep the two
// names and values apart.
const int kEventPoint = 1;
const int kIndexPoint = 2;

}

KMessageSondrix2ApplicationPC_buttonEvent::KMessageSondrix2ApplicationPC_buttonEvent()
    : KMessageSondrix2ApplicationPC_buttonEvent(0, 0, 0)
{
}

KMessageSondrix2ApplicationPC_buttonEvent::KMessageSondrix2ApplicationPC_buttonEvent(int16_t button, int16_t event, uint16_t replyTo)
    : KMessage(replyTo), button_(button), event_(event)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
    // The names are registered ahead of the timing points that use them, and again on each
    // construction.
    KLogger::RegisterTimingPointName(classInfo.classNumber, kEventPoint, "buttonEvent:");
    KLogger::RegisterTimingPointName(classInfo.classNumber, kIndexPoint, "buttonIndex:");
    KLogTimingPoint(classInfo.classNumber, kEventPoint, event_, this);
    KLogTimingPoint(classInfo.classNumber, kIndexPoint, button_, this);
}

KMessageSondrix2ApplicationPC_buttonEvent::~KMessageSondrix2ApplicationPC_buttonEvent()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

uint16_t KMessageSondrix2ApplicationPC_buttonEvent::BodyLength() const
{
    // Two i16 values of 2 bytes each.
    return 4;
}

int KMessageSondrix2ApplicationPC_buttonEvent::Encode(KMessageWriter& writer) const
{
    // The order is the wire format and must match Decode: button 3 with event 1 is written as 3,
    // then 1.
    writer.WriteI16(button_);
    writer.WriteI16(event_);
    return writer.Result();
}

int KMessageSondrix2ApplicationPC_buttonEvent::Decode(KMessageReader& reader)
{
    reader.ReadI16(button_);
    reader.ReadI16(event_);
    return reader.Result();
}

int KMessageSondrix2ApplicationPC_buttonEvent::GenerateEvent(KConnectionToCorvel* link)
{
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
