#ifndef KCORVELCONNECTIONCLIENTSTATECONNECTED_H
#define KCORVELCONNECTIONCLIENTSTATECONNECTED_H

#include "launcher/corvel/KCorvelConnectionClientState.h"

class KCorvelClientInfo;

// Connected: each step reacts to everything the server sent. Leaving it for another state
// closes both connections.
class KCorvelConnectionClientStateConnected : public KCorvelConnectionClientState {
public:
    explicit KCorvelConnectionClientStateConnected(KCorvelConnectionClient& client) : KCorvelConnectionClientState(client) {}

    int HandleEvents() override;
    int TransitionFrom(KCorvelConnectionClientState& previous) override;
    int TransitionTo(KCorvelConnectionClientStateConnected& next) override;
    int TransitionTo(KCorvelConnectionClientStateConnecting& next) override;
    int TransitionTo(KCorvelConnectionClientStateIdle& next) override;

};

#endif
