#ifndef KMESSAGEDRIVER2DRIVERPROXY_CLEARRECEIVEBUFFER_H
#define KMESSAGEDRIVER2DRIVERPROXY_CLEARRECEIVEBUFFER_H

#include "message/KMessageUnsignedShort.h"

// The measuring driver names a cycle that is on its way on the data connection: the proxy
// reads cycles until it holds that one.
class KMessageDriver2DriverProxy_clearReceiveBuffer : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_clearReceiveBuffer)

public:
    static constexpr int kErrorReactToEvent = 29600;

    explicit KMessageDriver2DriverProxy_clearReceiveBuffer(uint16_t cycleNumber = 0, uint16_t replyTo = 0);

    // Reads cycles into the proxy's objects until controller 0's holds the named cycle;
    // nothing without cycle objects or when it already holds it. 0 or 29600.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;
};

#endif
