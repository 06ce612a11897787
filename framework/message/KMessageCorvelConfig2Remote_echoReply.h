#ifndef KMESSAGECORVELCONFIG2REMOTE_ECHOREPLY_H
#define KMESSAGECORVELCONFIG2REMOTE_ECHOREPLY_H

#include "message/KMessageString.h"

// A configuration service's answer to a scan; its reply-to number is the scan's message number.
// The text is empty (version 1) or a small XML document with the version and, for version 2,
// the connector's address as the service sees it.
class KMessageCorvelConfig2Remote_echoReply : public KMessageString {
    K_DECLARE_CLASS(KMessageCorvelConfig2Remote_echoReply)

public:
    explicit KMessageCorvelConfig2Remote_echoReply(uint16_t replyTo = 0);
    KMessageCorvelConfig2Remote_echoReply(const std::string& text, uint16_t replyTo);

    // Hands the reply-to number and the text to the connector; 0, or 136102 above the
    // connector's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KDoubleConnectionConnector* connector) override;
};

#endif
