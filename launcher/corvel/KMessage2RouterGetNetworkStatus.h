#ifndef KMESSAGE2ROUTERGETNETWORKSTATUS_H
#define KMESSAGE2ROUTERGETNETWORKSTATUS_H

#include "launcher/corvel/KRouterRequest.h"
#include "message/KMessageEmpty.h"

// Asks the router service whether the network is up. No body.
class KMessage2RouterGetNetworkStatus : public KRouterRequest<KMessageEmpty> {
    K_DECLARE_CLASS(KMessage2RouterGetNetworkStatus)

public:
    KMessage2RouterGetNetworkStatus();
};

#endif
