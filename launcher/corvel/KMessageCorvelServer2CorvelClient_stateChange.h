#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_STATECHANGE_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_STATECHANGE_H

#include "message/KMessageUnsignedShort.h"

// The server's state changed. Body: u16 state.
class KMessageCorvelServer2CorvelClient_stateChange : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_stateChange)

public:
    KMessageCorvelServer2CorvelClient_stateChange();

    // Hands the client the state; 0, or 137102 above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;
};

#endif
