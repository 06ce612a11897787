#ifndef KMESSAGEDRIVER2DRIVERPROXY_ACKNOWLEDGEMENT_H
#define KMESSAGEDRIVER2DRIVERPROXY_ACKNOWLEDGEMENT_H

#include "message/KMessageAcknowledgement.h"

// The measuring driver's empty answer to a command; its reply-to number ends the wait of the
// command it answers.
class KMessageDriver2DriverProxy_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_acknowledgement)

public:
    explicit KMessageDriver2DriverProxy_acknowledgement(uint16_t replyTo = 0);

    // Changes nothing in the proxy; 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;
};

#endif
