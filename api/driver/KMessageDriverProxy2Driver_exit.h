#ifndef KMESSAGEDRIVERPROXY2DRIVER_EXIT_H
#define KMESSAGEDRIVERPROXY2DRIVER_EXIT_H

#include "api/driver/KDriverCommandRule.h"
#include "message/KMessageUnsignedShort.h"

// Tells the measuring driver that this client goes; not answered. Body: the server ID.
class KMessageDriverProxy2Driver_exit : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_exit)

public:
    static constexpr KDriverCommandRule kRule {false, 0, 27200};

    explicit KMessageDriverProxy2Driver_exit(uint16_t serverID = 0, uint16_t replyTo = 0);

    // Sent without waiting; 0 or 27200, the root when there is no command connection (then
    // nothing is sent).
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
