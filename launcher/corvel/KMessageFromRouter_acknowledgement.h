#ifndef KMESSAGEFROMROUTER_ACKNOWLEDGEMENT_H
#define KMESSAGEFROMROUTER_ACKNOWLEDGEMENT_H

#include "message/KMessageAcknowledgement.h"

// The router service carried out a request. No body; its reply-to number is all it says.
class KMessageFromRouter_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageFromRouter_acknowledgement)

public:
    explicit KMessageFromRouter_acknowledgement(uint16_t replyTo = 0);

    // Changes nothing; 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KRouterHelperProxy* proxy) override;
};

#endif
