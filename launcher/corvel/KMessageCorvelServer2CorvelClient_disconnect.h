#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_DISCONNECT_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_DISCONNECT_H

#include "message/KMessageEmpty.h"

// The server is leaving: the client closes the connection at the end of its event handling.
// No body.
class KMessageCorvelServer2CorvelClient_disconnect : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_disconnect)

public:
    KMessageCorvelServer2CorvelClient_disconnect();

    // Tells the client; 0, or 136402 above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;
};

#endif
