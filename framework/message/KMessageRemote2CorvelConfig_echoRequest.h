#ifndef KMESSAGEREMOTE2CORVELCONFIG_ECHOREQUEST_H
#define KMESSAGEREMOTE2CORVELCONFIG_ECHOREQUEST_H

#include "message/KMessageString.h"

// The connector's scan: multicast to the configuration services, asking for an echo reply.
// Its text names the handshake version the connector speaks.
class KMessageRemote2CorvelConfig_echoRequest : public KMessageString {
    K_DECLARE_CLASS(KMessageRemote2CorvelConfig_echoRequest)

public:
    KMessageRemote2CorvelConfig_echoRequest();
};

#endif
