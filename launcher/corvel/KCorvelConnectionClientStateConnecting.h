#ifndef KCORVELCONNECTIONCLIENTSTATECONNECTING_H
#define KCORVELCONNECTIONCLIENTSTATECONNECTING_H

#include "launcher/corvel/KCorvelConnectionClientState.h"
#include "launcher/corvel/KCorvelConnector.h"

class KCorvelClientInfo;

// Looking for the server: each step starts the connector when it is idle and runs one of its
// steps. Leaving it for Idle stops the connector. It holds the connector, whose timers run from
// the client's construction on.
class KCorvelConnectionClientStateConnecting : public KCorvelConnectionClientState {
public:
    KCorvelConnectionClientStateConnecting(KCorvelConnectionClient& client, KCorvelClientInfo& clientInfo);

    int HandleEvents() override;
    int TransitionFrom(KCorvelConnectionClientState& previous) override;
    int TransitionTo(KCorvelConnectionClientStateConnected& next) override;
    int TransitionTo(KCorvelConnectionClientStateConnecting& next) override;
    int TransitionTo(KCorvelConnectionClientStateIdle& next) override;

    KCorvelConnector& GetConnector() { return connector_; }

private:
    KCorvelConnector connector_;
};

#endif
