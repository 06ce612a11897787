#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_GRANTMEASUREMENTHANDLE_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_GRANTMEASUREMENTHANDLE_H

#include "message/KMessageUnsignedShort.h"

// The server grants the client a measurement handle. Body: u16 handle.
class KMessageCorvelServer2CorvelClient_grantMeasurementHandle : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_grantMeasurementHandle)

public:
    KMessageCorvelServer2CorvelClient_grantMeasurementHandle();

    // Hands the client the handle; 0, or 137502 above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;
};

#endif
