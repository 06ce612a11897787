#ifndef KMESSAGE2ROUTERADDIPADDRESS_H
#define KMESSAGE2ROUTERADDIPADDRESS_H

#include "launcher/corvel/KRouterRequest.h"
#include "message/KMessageString.h"

#include <string>

// Asks the router service for a host route to the destination address, the body's text.
class KMessage2RouterAddIPAddress : public KRouterRequest<KMessageString> {
    K_DECLARE_CLASS(KMessage2RouterAddIPAddress)

public:
    KMessage2RouterAddIPAddress();
    explicit KMessage2RouterAddIPAddress(const std::string& text);
};

#endif
