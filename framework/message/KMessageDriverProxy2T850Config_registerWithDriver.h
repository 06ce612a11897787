#ifndef KMESSAGEDRIVERPROXY2T850CONFIG_REGISTERWITHDRIVER_H
#define KMESSAGEDRIVERPROXY2T850CONFIG_REGISTERWITHDRIVER_H

#include "message/KMessageAcknowledgement.h"

#include <memory>

class KSystemInfoDriver;

// The client API introduces itself to the configuration service: the body is a driver
// system-information record describing the client API, which the driver does not answer.
//
// The probe process and the launcher build the class bare, without record, body or behaviour
// (this directory); the client API defines it from this header in its own library
// (api/driver), where every message embeds a default driver record.
class KMessageDriverProxy2T850Config_registerWithDriver : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageDriverProxy2T850Config_registerWithDriver)

public:
    static constexpr int kErrorEncode = 34100;
    static constexpr int kErrorGenerateEvent = 34101;
    static constexpr int kErrorDecode = 34102;

    explicit KMessageDriverProxy2T850Config_registerWithDriver(uint16_t replyTo = 0);
    ~KMessageDriverProxy2T850Config_registerWithDriver() override;

    // The embedded record; defined by the client API only.
    KSystemInfoDriver* GetSystemInfoDriver() const;

    // The record's body; none in the bare form. Encode adds 34100 when the record fails.
    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // Client API: carries a copy of the proxy's driver record with no controllers and sends it
    // on the configuration connection without waiting; 0 or 34101. Bare: the default refusal.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;

private:
    // A KSystemInfoDriver in the client API; held through its message base so that the bare
    // form needs nothing of the client API.
    std::unique_ptr<KMessage> record_;
};

#endif
