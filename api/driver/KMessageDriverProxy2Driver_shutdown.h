#ifndef KMESSAGEDRIVERPROXY2DRIVER_SHUTDOWN_H
#define KMESSAGEDRIVERPROXY2DRIVER_SHUTDOWN_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Shuts the measuring driver down. Body: the shutdown argument, then the server ID.
class KMessageDriverProxy2Driver_shutdown : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_shutdown)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverReplyWaitMilliseconds, 27700};

    // The value is the shutdown argument.
    explicit KMessageDriverProxy2Driver_shutdown(uint16_t value = 0, uint16_t serverID = 0, uint16_t replyTo = 0);

    uint16_t GetServerID() const { return serverID_; }

    uint16_t BodyLength() const override { return 4; }
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // Sent and answered by the rule; 0 or 27700.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;

private:
    uint16_t serverID_;
};

#endif
