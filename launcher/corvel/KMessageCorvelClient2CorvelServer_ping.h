/*
 * Declares a bodiless message, told from the other empty ones by its class alone.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_PING_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_PING_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageEmpty.h"

// A ping of the server. No body.
class KMessageCorvelClient2CorvelServer_ping : public KCorvelClientMessage<KMessageEmpty> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_ping)

public:
    // Has no parameters, since a ping has nothing to vary.
    KMessageCorvelClient2CorvelServer_ping();
};

#endif
