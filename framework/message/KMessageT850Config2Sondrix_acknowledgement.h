#ifndef KMESSAGET850CONFIG2SONDRIX_ACKNOWLEDGEMENT_H
#define KMESSAGET850CONFIG2SONDRIX_ACKNOWLEDGEMENT_H

#include "message/KMessageAcknowledgement.h"

// The configuration service's answer to the probe process's driverAlive; its reply-to number
// is the query's message number, and its sender is the driver's host.
class KMessageT850Config2Sondrix_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageT850Config2Sondrix_acknowledgement)

public:
    static constexpr int kErrorReactToEvent = 44601;

    explicit KMessageT850Config2Sondrix_acknowledgement(uint16_t replyTo = 0);

    // An answer to an outstanding driverAlive of the link gives the link the sender of the
    // last datagram on its configuration connection as peer address, then tells the link;
    // 0 or 44601 (above the link's entries when the link fails). Any other acknowledgement
    // changes nothing and returns 0; it is only logged as dismissed.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;
};

#endif
