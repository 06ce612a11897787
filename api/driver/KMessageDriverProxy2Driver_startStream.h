#ifndef KMESSAGEDRIVERPROXY2DRIVER_STARTSTREAM_H
#define KMESSAGEDRIVERPROXY2DRIVER_STARTSTREAM_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Has the measuring driver stream every cycle on the data connection. Body: the server ID.
class KMessageDriverProxy2Driver_startStream : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_startStream)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverReplyWaitMilliseconds, 27501};

    explicit KMessageDriverProxy2Driver_startStream(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 27501.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
