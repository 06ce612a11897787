#ifndef KROUTERREQUEST_H
#define KROUTERREQUEST_H

#include "message/KMessage.h"

#include <cstdint>

class KRouterHelperProxy;

// Sends a request to the router service on the proxy's connection and waits for the answer
// whose reply-to number is the request's message number, at most timeout milliseconds: 0, or
// the request's code n x 100 + 1 (n its class number) on top of the proxy's entries.
int SendToRouterService(KMessage& request, KRouterHelperProxy* proxy, int32_t timeout);

// A request of the router-service proxy on one of the basic messages. Each class of the family
// registers the basic message as its base; requests are only sent, so they keep the basic
// message's Decode and react on no peer.
template <class Basic>
class KRouterRequest : public Basic {
public:
    static constexpr int32_t kReplyTimeout = 2003;

    using Basic::Basic;

    using KMessage::GenerateEvent;
    int GenerateEvent(KRouterHelperProxy* proxy) override { return SendToRouterService(*this, proxy, ReplyTimeout()); }

protected:
    // How long the sender waits for the answer, in milliseconds.
    virtual int32_t ReplyTimeout() const { return kReplyTimeout; }
};

#endif
