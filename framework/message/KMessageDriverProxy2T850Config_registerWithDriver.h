#ifndef KMESSAGEDRIVERPROXY2T850CONFIG_REGISTERWITHDRIVER_H
#define KMESSAGEDRIVERPROXY2T850CONFIG_REGISTERWITHDRIVER_H

#include "message/KMessageAcknowledgement.h"

// The client API's driver proxy and the configuration service; the client API gives it its
// behaviour.
class KMessageDriverProxy2T850Config_registerWithDriver : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageDriverProxy2T850Config_registerWithDriver)

public:
    explicit KMessageDriverProxy2T850Config_registerWithDriver(uint16_t replyTo = 0);
};

#endif
