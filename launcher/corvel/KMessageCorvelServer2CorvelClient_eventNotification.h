#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_H

#include "message/KMessageEmpty.h"

#include <memory>

class KCoreEvent;

// An event the server forwards. Body: u16 class number of the event, then the event's own
// body; body length 2 + the event's. The event is made by class number, so only a registered
// class derived from KCoreEvent is taken; the message owns the event it decoded.
class KMessageCorvelServer2CorvelClient_eventNotification : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_eventNotification)

public:
    static constexpr int kErrorNotEvent = 137202;
    static constexpr int kErrorInstance = 137203;

    KMessageCorvelServer2CorvelClient_eventNotification();
    ~KMessageCorvelServer2CorvelClient_eventNotification() override;

    // Null until an event was decoded.
    KCoreEvent* GetEvent() const { return event_.get(); }

    uint16_t BodyLength() const override;
    // 0; the reader's code; root 137202 for a class number that is no event class, 137203 for
    // an event class that cannot be made; or the event's own decode result.
    int Decode(KMessageReader& reader) override;

    // Hands the client the event; 0, or 137204 above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;

private:
    std::unique_ptr<KCoreEvent> event_;
};

#endif
