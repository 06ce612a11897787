#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_REVOKEMEASUREMENTHANDLE_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_REVOKEMEASUREMENTHANDLE_H

#include "message/KMessageUnsignedShort.h"

// The server revokes a measurement handle. Body: u16 handle.
class KMessageCorvelServer2CorvelClient_revokeMeasurementHandle : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_revokeMeasurementHandle)

public:
    KMessageCorvelServer2CorvelClient_revokeMeasurementHandle();

    // Hands the client the handle; 0, or 137602 above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;
};

#endif
