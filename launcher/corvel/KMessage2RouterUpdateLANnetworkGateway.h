#ifndef KMESSAGE2ROUTERUPDATELANNETWORKGATEWAY_H
#define KMESSAGE2ROUTERUPDATELANNETWORKGATEWAY_H

#include "launcher/corvel/KRouterRequest.h"
#include "message/KMessageEmpty.h"

// Asks the router service for the LAN gateway address. No body; the sender's wait for the
// answer takes the time limit the request holds, which is not sent.
class KMessage2RouterUpdateLANnetworkGateway : public KRouterRequest<KMessageEmpty> {
    K_DECLARE_CLASS(KMessage2RouterUpdateLANnetworkGateway)

public:
    explicit KMessage2RouterUpdateLANnetworkGateway(int32_t timeout = kReplyTimeout);

    int32_t GetTimeout() const { return timeout_; }

protected:
    int32_t ReplyTimeout() const override { return timeout_; }

private:
    int32_t timeout_;
};

#endif
