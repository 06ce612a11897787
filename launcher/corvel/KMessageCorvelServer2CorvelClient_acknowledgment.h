#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_ACKNOWLEDGMENT_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_ACKNOWLEDGMENT_H

#include "message/KMessageAcknowledgement.h"

// The server took the client message that the reply-to number names. Its whole work is done
// by the client's wait, which matches the number before the reaction. No body.
class KMessageCorvelServer2CorvelClient_acknowledgment : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_acknowledgment)

public:
    explicit KMessageCorvelServer2CorvelClient_acknowledgment(uint16_t replyTo = 0);

    // Changes nothing; 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;
};

#endif
