#ifndef KMESSAGEDRIVER2DRIVERPROXY_BUFFERSIZE_H
#define KMESSAGEDRIVER2DRIVERPROXY_BUFFERSIZE_H

#include "message/KMessageUnsignedLong.h"

// The size of the measuring driver's cycle buffer.
class KMessageDriver2DriverProxy_bufferSize : public KMessageUnsignedLong {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_bufferSize)

public:
    explicit KMessageDriver2DriverProxy_bufferSize(uint32_t size = 0, uint16_t replyTo = 0);

    // The proxy takes the size; 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;
};

#endif
