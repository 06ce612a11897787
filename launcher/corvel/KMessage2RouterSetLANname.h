#ifndef KMESSAGE2ROUTERSETLANNAME_H
#define KMESSAGE2ROUTERSETLANNAME_H

#include "launcher/corvel/KRouterRequest.h"
#include "message/KMessageString.h"

#include <string>

// Tells the router service the name of the LAN interface, the body's text.
class KMessage2RouterSetLANname : public KRouterRequest<KMessageString> {
    K_DECLARE_CLASS(KMessage2RouterSetLANname)

public:
    KMessage2RouterSetLANname();
    explicit KMessage2RouterSetLANname(const std::string& text);
};

#endif
