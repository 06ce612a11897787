#ifndef KMESSAGEDRIVERPROXY2DRIVER_STOPSTREAM_H
#define KMESSAGEDRIVERPROXY2DRIVER_STOPSTREAM_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Ends the stream of cycles; the driver may take up to 50 s to answer. Body: the server ID.
class KMessageDriverProxy2Driver_stopStream : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_stopStream)

public:
    static constexpr KDriverCommandRule kRule {true, kDriverLongReplyWaitMilliseconds, 27601};

    explicit KMessageDriverProxy2Driver_stopStream(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent and answered by the rule; 0 or 27601.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
