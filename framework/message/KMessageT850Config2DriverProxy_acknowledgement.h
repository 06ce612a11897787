#ifndef KMESSAGET850CONFIG2DRIVERPROXY_ACKNOWLEDGEMENT_H
#define KMESSAGET850CONFIG2DRIVERPROXY_ACKNOWLEDGEMENT_H

#include "message/KMessageAcknowledgement.h"

// The client API's driver proxy and the configuration service; the client API gives it its
// behaviour.
class KMessageT850Config2DriverProxy_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageT850Config2DriverProxy_acknowledgement)

public:
    explicit KMessageT850Config2DriverProxy_acknowledgement(uint16_t replyTo = 0);
};

#endif
