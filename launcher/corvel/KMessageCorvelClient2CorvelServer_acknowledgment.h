#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageAcknowledgement.h"

// The client's acknowledgement of the server message its reply-to number names. No body.
class KMessageCorvelClient2CorvelServer_acknowledgment : public KCorvelClientMessage<KMessageAcknowledgement> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_acknowledgment)

public:
    explicit KMessageCorvelClient2CorvelServer_acknowledgment(uint16_t replyTo = 0);
};

#endif
