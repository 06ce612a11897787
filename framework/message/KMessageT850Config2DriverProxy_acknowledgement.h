#ifndef KMESSAGET850CONFIG2DRIVERPROXY_ACKNOWLEDGEMENT_H
#define KMESSAGET850CONFIG2DRIVERPROXY_ACKNOWLEDGEMENT_H

#include "message/KMessageAcknowledgement.h"

// A measuring driver's answer to the client API's driverAlive: its reply-to number is the
// query's message number, and its sender is the driver's address.
//
// The probe process and the launcher build the class bare, without behaviour (this
// directory); the client API defines it from this header in its own library (api/driver).
class KMessageT850Config2DriverProxy_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageT850Config2DriverProxy_acknowledgement)

public:
    static constexpr int kErrorGenerateEvent = 34000;

    explicit KMessageT850Config2DriverProxy_acknowledgement(uint16_t replyTo = 0);

    // Client API: an answer to the proxy's driverAlive enters the sender of the last datagram
    // on the proxy's configuration connection in its detected-driver list; any other
    // acknowledgement changes nothing. 0. Bare: the default refusal.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;
};

#endif
