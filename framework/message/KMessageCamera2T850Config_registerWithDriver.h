#ifndef KMESSAGECAMERA2T850CONFIG_REGISTERWITHDRIVER_H
#define KMESSAGECAMERA2T850CONFIG_REGISTERWITHDRIVER_H

#include "message/KMessageAcknowledgement.h"

// A camera and the configuration service: known to every build, without body or behaviour.
class KMessageCamera2T850Config_registerWithDriver : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageCamera2T850Config_registerWithDriver)

public:
    explicit KMessageCamera2T850Config_registerWithDriver(uint16_t replyTo = 0);
};

#endif
