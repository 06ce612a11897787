#ifndef KMESSAGET850CONFIG2CAMERA_ACKNOWLEDGEMENT_H
#define KMESSAGET850CONFIG2CAMERA_ACKNOWLEDGEMENT_H

#include "message/KMessageAcknowledgement.h"

// A camera and the configuration service: known to every build, without body or behaviour.
class KMessageT850Config2Camera_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageT850Config2Camera_acknowledgement)

public:
    explicit KMessageT850Config2Camera_acknowledgement(uint16_t replyTo = 0);
};

#endif
