#ifndef KMESSAGEDRIVER2DRIVERPROXY_NUMBEROFBUFFEREDCYCLES_H
#define KMESSAGEDRIVER2DRIVERPROXY_NUMBEROFBUFFEREDCYCLES_H

#include "message/KMessageUnsignedLong.h"

// How many cycles the measuring driver holds in its buffer.
class KMessageDriver2DriverProxy_numberOfBufferedCycles : public KMessageUnsignedLong {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_numberOfBufferedCycles)

public:
    explicit KMessageDriver2DriverProxy_numberOfBufferedCycles(uint32_t count = 0, uint16_t replyTo = 0);

    // The proxy takes the count, with the command it answers (the reply-to number); 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;
};

#endif
