#ifndef KMESSAGEDRIVERPROXY2DRIVER_ACKNOWLEDGEMENT_H
#define KMESSAGEDRIVERPROXY2DRIVER_ACKNOWLEDGEMENT_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageAcknowledgement.h"

// The client's acknowledgement of the measuring driver's ConnectedDevices: its reply-to number
// is that message's number. Not answered; no body.
class KMessageDriverProxy2Driver_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_acknowledgement)

public:
    static constexpr KDriverCommandRule kRule {false, 0, 28400};

    explicit KMessageDriverProxy2Driver_acknowledgement(uint16_t replyTo = 0);

    // Sent without waiting; 0 or 28400.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
