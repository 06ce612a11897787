#ifndef KMESSAGE2ROUTERDELETEIPADDRESS_H
#define KMESSAGE2ROUTERDELETEIPADDRESS_H

#include "launcher/corvel/KRouterRequest.h"
#include "message/KMessageString.h"

#include <string>

// Asks the router service to delete the host route to the destination address, the body's text.
class KMessage2RouterDeleteIPAddress : public KRouterRequest<KMessageString> {
    K_DECLARE_CLASS(KMessage2RouterDeleteIPAddress)

public:
    KMessage2RouterDeleteIPAddress();
    explicit KMessage2RouterDeleteIPAddress(const std::string& text);
};

#endif
