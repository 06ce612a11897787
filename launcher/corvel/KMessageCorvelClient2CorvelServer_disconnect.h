#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_DISCONNECT_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_DISCONNECT_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageEmpty.h"

// The client leaves the server; the server does not answer. No body.
class KMessageCorvelClient2CorvelServer_disconnect : public KCorvelClientMessage<KMessageEmpty> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_disconnect)

public:
    KMessageCorvelClient2CorvelServer_disconnect();
};

#endif
