#ifndef KCORVELCONNECTIONCLIENTSTATEIDLE_H
#define KCORVELCONNECTIONCLIENTSTATEIDLE_H

#include "launcher/corvel/KCorvelConnectionClientState.h"

class KCorvelClientInfo;

// Not connected: nothing to do. It may be left for Connecting, never straight for Connected.
class KCorvelConnectionClientStateIdle : public KCorvelConnectionClientState {
public:
    explicit KCorvelConnectionClientStateIdle(KCorvelConnectionClient& client) : KCorvelConnectionClientState(client) {}

    int HandleEvents() override;
    int TransitionFrom(KCorvelConnectionClientState& previous) override;
    int TransitionTo(KCorvelConnectionClientStateConnected& next) override;
    int TransitionTo(KCorvelConnectionClientStateConnecting& next) override;
    int TransitionTo(KCorvelConnectionClientStateIdle& next) override;

};

#endif
