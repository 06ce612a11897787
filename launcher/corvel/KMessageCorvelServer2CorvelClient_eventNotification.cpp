/*
 * Takes an event the server forwards off the wire and hands it to the client. Decode turns the
 * leading class number into an event object and lets that object read the rest of the body;
 * ReactToEvent then passes it on while the message keeps ownership. Decode has to come first,
 * since without it the client is handed a null event.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_eventNotification.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCoreEvent.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "message/KMessageReader.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_eventNotification, 1372, KMessageEmpty)

namespace {

const KErrorRegistrar kErrors[] = {
    {137200, "KMessageCorvelServer2CorvelClient_eventNotification::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_GENERATEEVENT)", 0},
    {137201, "KMessageCorvelServer2CorvelClient_eventNotification::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_GENERATEEVENT_NOCONNECTION)", 1},
    {137202, "KMessageCorvelServer2CorvelClient_eventNotification::Decode(): Error. \n\t Member does not resolve to event. (KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_DECODE_NOTEVENT)", 1},
    {137203, "KMessageCorvelServer2CorvelClient_eventNotification::Decode(): Error. \n\t Cannot instantiate event member. (KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_DECODE_INSTANCE)", 1},
    {137204, "KMessageCorvelServer2CorvelClient_eventNotification::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 137204;

}

KMessageCorvelServer2CorvelClient_eventNotification::KMessageCorvelServer2CorvelClient_eventNotification()
    : KMessageEmpty(0)
{
}

KMessageCorvelServer2CorvelClient_eventNotification::~KMessageCorvelServer2CorvelClient_eventNotification() = default;

uint16_t KMessageCorvelServer2CorvelClient_eventNotification::BodyLength() const
{
    // Without an event (nothing decoded) only the class number counts.
    return ClampBodyLength(2 + (event_ ? event_->GetBodyLength() : 0));
}

int KMessageCorvelServer2CorvelClient_eventNotification::Decode(KMessageReader& reader)
{
    // The old event goes first, so a failure before the new one is stored leaves GetEvent() null.
    event_.reset();
    uint16_t classNumber = 0;
    if (!reader.ReadU16(classNumber))
        return reader.Result();
    // The number comes from the wire, so its kind is checked before anything is constructed; an
    // unrelated class ends here with no object made.
    if (!KAnyObject::IsKindOf(classNumber, KCoreEvent::kClassNumber))
        return K_ROOT_ERROR(kErrorNotEvent);
    std::unique_ptr<KAnyObject> object(KAnyObject::CreateInstance(classNumber));
    KCoreEvent* event = dynamic_cast<KCoreEvent*>(object.get());
    // A null instance and one that is no KCoreEvent both end here; object still owns whatever was
    // made and deletes it on return.
    if (!event)
        return K_ROOT_ERROR(kErrorInstance);
    // Ownership moves to event_; without the release both pointers would delete the same event.
    object.release();
    event_.reset(event);
    // If the event's own decode fails, the partly read event stays in event_.
    return event_->Decode(reader);
}

int KMessageCorvelServer2CorvelClient_eventNotification::ReactToEvent(KCorvelConnectionClient* client)
{
    if (client->OnEventNotification(event_.get()) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
