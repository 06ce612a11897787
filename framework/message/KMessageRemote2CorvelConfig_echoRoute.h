#ifndef KMESSAGEREMOTE2CORVELCONFIG_ECHOROUTE_H
#define KMESSAGEREMOTE2CORVELCONFIG_ECHOROUTE_H

#include "message/KMessageString.h"

// The connector's route notice to a configuration service on another host, sent after it has
// added a host route to that service.
class KMessageRemote2CorvelConfig_echoRoute : public KMessageString {
    K_DECLARE_CLASS(KMessageRemote2CorvelConfig_echoRoute)

public:
    KMessageRemote2CorvelConfig_echoRoute();
    KMessageRemote2CorvelConfig_echoRoute(const std::string& text, uint16_t replyTo);
};

#endif
