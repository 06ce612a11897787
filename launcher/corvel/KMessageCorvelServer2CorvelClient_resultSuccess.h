#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSUCCESS_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSUCCESS_H

#include "message/KMessageUnsignedShort.h"

// The queued request with the request id succeeded. Body: u16 request id.
class KMessageCorvelServer2CorvelClient_resultSuccess : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_resultSuccess)

public:
    KMessageCorvelServer2CorvelClient_resultSuccess();

    // Hands the client (request id, 0); 0, or 136702 above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;
};

#endif
