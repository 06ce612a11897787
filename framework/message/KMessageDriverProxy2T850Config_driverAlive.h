#ifndef KMESSAGEDRIVERPROXY2T850CONFIG_DRIVERALIVE_H
#define KMESSAGEDRIVERPROXY2T850CONFIG_DRIVERALIVE_H

#include "message/KMessageEmpty.h"

// The client API's driver proxy and the configuration service; the client API gives it its
// behaviour.
class KMessageDriverProxy2T850Config_driverAlive : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageDriverProxy2T850Config_driverAlive)

public:
    explicit KMessageDriverProxy2T850Config_driverAlive(uint16_t replyTo = 0);
};

#endif
