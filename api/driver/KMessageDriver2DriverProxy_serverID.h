#ifndef KMESSAGEDRIVER2DRIVERPROXY_SERVERID_H
#define KMESSAGEDRIVER2DRIVERPROXY_SERVERID_H

#include "message/KMessageUnsignedShort.h"

// The number the measuring driver gives this client when it accepts its command connection;
// every later command carries it first.
class KMessageDriver2DriverProxy_serverID : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_serverID)

public:
    explicit KMessageDriver2DriverProxy_serverID(uint16_t serverID = 0, uint16_t replyTo = 0);

    // The proxy takes the server ID; 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;
};

#endif
