#ifndef KMESSAGECONTROLLER2T850CONFIG_DRIVERALIVE_H
#define KMESSAGECONTROLLER2T850CONFIG_DRIVERALIVE_H

#include "message/KMessageEmpty.h"

// A controller and the configuration service: known to every build, without body or behaviour.
class KMessageController2T850Config_driverAlive : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageController2T850Config_driverAlive)

public:
    explicit KMessageController2T850Config_driverAlive(uint16_t replyTo = 0);
};

#endif
