#ifndef KMESSAGECONTROLLER2T850CONFIG_REGISTERWITHDRIVER_H
#define KMESSAGECONTROLLER2T850CONFIG_REGISTERWITHDRIVER_H

#include "message/KMessageAcknowledgement.h"

// A controller and the configuration service: known to every build, without body or behaviour.
class KMessageController2T850Config_registerWithDriver : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageController2T850Config_registerWithDriver)

public:
    explicit KMessageController2T850Config_registerWithDriver(uint16_t replyTo = 0);
};

#endif
