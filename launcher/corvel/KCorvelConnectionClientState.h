#ifndef KCORVELCONNECTIONCLIENTSTATE_H
#define KCORVELCONNECTIONCLIENTSTATE_H

class KCorvelConnectionClient;
class KCorvelConnectionClientStateConnected;
class KCorvelConnectionClientStateConnecting;
class KCorvelConnectionClientStateIdle;

// A state of the Corvel connection client. A change of state is double dispatch: the new state's
// TransitionFrom calls the TransitionTo overload of the state being left for the new state's
// class, and the state being left decides and does its exit work. Here every transition is
// refused (root 134500); each state allows its own.
class KCorvelConnectionClientState {
public:
    explicit KCorvelConnectionClientState(KCorvelConnectionClient& client) : client_(client) {}
    virtual ~KCorvelConnectionClientState() = default;
    KCorvelConnectionClientState(const KCorvelConnectionClientState&) = delete;
    KCorvelConnectionClientState& operator=(const KCorvelConnectionClientState&) = delete;

    // One step of the state's work; 0 or an error code.
    virtual int HandleEvents() = 0;

    virtual int TransitionFrom(KCorvelConnectionClientState& previous) = 0;
    virtual int TransitionTo(KCorvelConnectionClientStateConnected& next);
    virtual int TransitionTo(KCorvelConnectionClientStateConnecting& next);
    virtual int TransitionTo(KCorvelConnectionClientStateIdle& next);

protected:
    // Drains the secondary connection, then reacts to the primary one's messages within the
    // client's time budget; 0 or 134503.
    int ReactToAllPendingEventsOnClientServerConnection();

    KCorvelConnectionClient& client_;
};

#endif
