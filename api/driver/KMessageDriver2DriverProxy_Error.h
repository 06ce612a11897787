#ifndef KMESSAGEDRIVER2DRIVERPROXY_ERROR_H
#define KMESSAGEDRIVER2DRIVERPROXY_ERROR_H

#include "message/KMessageString.h"

// The measuring driver's error tree as one text: (code, 0xA7, text) entries joined by 0xA7,
// the root first. Whatever the proxy is doing when it arrives fails with the driver's codes
// at the root.
class KMessageDriver2DriverProxy_Error : public KMessageString {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_Error)

public:
    static constexpr int kErrorReactToEvent = 29100;

    explicit KMessageDriver2DriverProxy_Error(uint16_t replyTo = 0);
    KMessageDriver2DriverProxy_Error(const std::string& text, uint16_t replyTo);

    // The calling thread's tree becomes the driver's, with 29100 on top; a text that holds no
    // entry starts the tree with 29100 instead. Always 29100.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;
};

#endif
