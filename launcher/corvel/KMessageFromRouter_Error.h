#ifndef KMESSAGEFROMROUTER_ERROR_H
#define KMESSAGEFROMROUTER_ERROR_H

#include "message/KMessageString.h"

#include <string>

// The router service failed a request: the body's text is its error tree in the text form of
// the error handler.
class KMessageFromRouter_Error : public KMessageString {
    K_DECLARE_CLASS(KMessageFromRouter_Error)

public:
    explicit KMessageFromRouter_Error(uint16_t replyTo = 0);
    KMessageFromRouter_Error(const std::string& errorString, uint16_t replyTo);

    // Makes the service's entries the calling thread's error tree and fails with 94301 on top.
    using KMessage::ReactToEvent;
    int ReactToEvent(KRouterHelperProxy* proxy) override;
};

#endif
