#ifndef KMESSAGECAMERA2T850CONFIG_DRIVERALIVE_H
#define KMESSAGECAMERA2T850CONFIG_DRIVERALIVE_H

#include "message/KMessageEmpty.h"

// A camera and the configuration service: known to every build, without body or behaviour.
class KMessageCamera2T850Config_driverAlive : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageCamera2T850Config_driverAlive)

public:
    explicit KMessageCamera2T850Config_driverAlive(uint16_t replyTo = 0);
};

#endif
