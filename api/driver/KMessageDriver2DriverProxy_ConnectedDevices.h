#ifndef KMESSAGEDRIVER2DRIVERPROXY_CONNECTEDDEVICES_H
#define KMESSAGEDRIVER2DRIVERPROXY_CONNECTEDDEVICES_H

#include "api/settings/KSystemInfoDriver.h"
#include "message/KMessage.h"

// The measuring driver's system information: the driver itself, its controllers and their
// cameras. The client acknowledges it.
class KMessageDriver2DriverProxy_ConnectedDevices : public KMessage {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_ConnectedDevices)

public:
    static constexpr int kErrorReactToEvent = 29200;

    explicit KMessageDriver2DriverProxy_ConnectedDevices(uint16_t replyTo = 0);

    const KSystemInfoDriver& GetSystemInfoDriver() const { return systemInfo_; }

    uint16_t BodyLength() const override { return systemInfo_.BodyLength(); }
    // The record's decoding, whose failure is the message's: a record cut short is never
    // taken as the driver's devices.
    int Decode(KMessageReader& reader) override;

    // The proxy takes the record, then the message is acknowledged with the client's
    // acknowledgement (284), whose reply-to number is this message's number; 0 or 29200.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;

private:
    KSystemInfoDriver systemInfo_;
};

#endif
