#ifndef KCONNECTIONTOCORVELSTATE_H
#define KCONNECTIONTOCORVELSTATE_H

#include <string>

class KConnectionToCorvelStateConnected;
class KConnectionToCorvelStateConnecting;
class KConnectionToCorvelStateIdle;
class KMessage;
class KSondrixConnectionToCorvel;
class KSystemInfoProbe;

// One state of the link to the application PC. The link owns one object per state and hands
// every event, every step and every change of state to the current one.
//
// A change of state is a double dispatch: the link asks the new state to take over from the
// current one (TransitionFrom), which calls the current state's TransitionTo for the new
// state's kind; that does the exit and entry work, and only when it returns 0 does the link
// make the new state current. Every state accepts every transition, its own kind included.
//
// Operations return 0 or an error code, a failure leaving its entries in the calling thread's
// error tree.
class KConnectionToCorvelState {
public:
    static constexpr int kClassNumber = 425;
    static constexpr int kErrorChangeState = 42500;

    // The most milliseconds a step spends on what the PC sent on the command connection, well
    // within the main loop's period: the probe side's step must come round however much the PC
    // sends. What is left waits for the next step. (What anyone sends to the configuration
    // connection's port is bounded by a count: KConnectionToCorvelStateConnecting.)
    static constexpr unsigned kPollingBudget = 10;
    // A reading that overran its budget by more than this (the main loop's period) was held by
    // a reaction that waited for the probe, not by what came in.
    static constexpr unsigned kHeldReading = 50;

    explicit KConnectionToCorvelState(KSondrixConnectionToCorvel* link);
    virtual ~KConnectionToCorvelState();
    KConnectionToCorvelState(const KConnectionToCorvelState&) = delete;
    KConnectionToCorvelState& operator=(const KConnectionToCorvelState&) = delete;

    // Takes over from the current state by calling its TransitionTo for this state's kind.
    virtual int TransitionFrom(KConnectionToCorvelState* current) = 0;
    virtual int TransitionTo(KConnectionToCorvelStateIdle* next) = 0;
    virtual int TransitionTo(KConnectionToCorvelStateConnecting* next) = 0;
    virtual int TransitionTo(KConnectionToCorvelStateConnected* next) = 0;

    // The link's ChangeState; 0 or 42500 above the link's entries.
    int ChangeState(int index);

    // What the probe side reports (in the link's argument order). Only a connected link has
    // anyone to tell: by default a report is dropped and succeeds.
    virtual int OnError() { return 0; }
    virtual int OnProbeAlarm(const std::string&) { return 0; }
    virtual int OnButtonEvent(int, int) { return 0; }
    virtual int OnNewTipNumber(int) { return 0; }
    virtual int OnTemperatureEvent(int, int) { return 0; }
    virtual int OnProbeConnected(KSystemInfoProbe* probe) = 0;
    virtual int OnProbeDisconnected() = 0;

    // The configuration service answered the link's query; only Connecting waits for it.
    virtual int OnDriverAliveReply() { return 0; }

    // The PC's answer to a lifetick request (false); only Connected keeps it.
    virtual void SetLifetickRequestPending(bool) {}

    // One step of the link.
    virtual int Go() = 0;

protected:
    KSondrixConnectionToCorvel* link_;
};

#endif
