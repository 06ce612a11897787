#ifndef KMESSAGET850CONFIG2CONTROLLER_ACKNOWLEDGEMENT_H
#define KMESSAGET850CONFIG2CONTROLLER_ACKNOWLEDGEMENT_H

#include "message/KMessageAcknowledgement.h"

// A controller and the configuration service: known to every build, without body or behaviour.
class KMessageT850Config2Controller_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageT850Config2Controller_acknowledgement)

public:
    explicit KMessageT850Config2Controller_acknowledgement(uint16_t replyTo = 0);
};

#endif
