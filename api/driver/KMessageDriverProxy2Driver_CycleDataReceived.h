#ifndef KMESSAGEDRIVERPROXY2DRIVER_CYCLEDATARECEIVED_H
#define KMESSAGEDRIVERPROXY2DRIVER_CYCLEDATARECEIVED_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Tells the measuring driver how many cycles arrived since the last such notice, so that it
// keeps sending; not answered. Body: the number of cycles, then the server ID.
class KMessageDriverProxy2Driver_CycleDataReceived : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_CycleDataReceived)

public:
    static constexpr KDriverCommandRule kRule {true, 0, 28001};

    // The value is the number of cycles received.
    explicit KMessageDriverProxy2Driver_CycleDataReceived(uint16_t value = 0, uint16_t serverID = 0,
                                                          uint16_t replyTo = 0);

    uint16_t GetServerID() const { return serverID_; }

    uint16_t BodyLength() const override { return 4; }
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // Sent after what is waiting was reacted to, without waiting; 0 or 28001.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;

private:
    uint16_t serverID_;
};

#endif
