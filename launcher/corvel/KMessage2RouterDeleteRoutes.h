#ifndef KMESSAGE2ROUTERDELETEROUTES_H
#define KMESSAGE2ROUTERDELETEROUTES_H

#include "launcher/corvel/KRouterRequest.h"
#include "message/KMessageEmpty.h"

// Asks the router service to delete every host route it added. No body.
class KMessage2RouterDeleteRoutes : public KRouterRequest<KMessageEmpty> {
    K_DECLARE_CLASS(KMessage2RouterDeleteRoutes)

public:
    KMessage2RouterDeleteRoutes();
};

#endif
