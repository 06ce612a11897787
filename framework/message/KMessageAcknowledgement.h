#ifndef KMESSAGEACKNOWLEDGEMENT_H
#define KMESSAGEACKNOWLEDGEMENT_H

#include "message/KMessageEmpty.h"

// An acknowledgement: a message of its own kind without a body.
class KMessageAcknowledgement : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageAcknowledgement)

public:
    explicit KMessageAcknowledgement(uint16_t replyTo = 0);
};

#endif
