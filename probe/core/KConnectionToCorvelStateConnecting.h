#ifndef KCONNECTIONTOCORVELSTATECONNECTING_H
#define KCONNECTIONTOCORVELSTATECONNECTING_H

#include "probe/core/KConnectionToCorvelState.h"
#include "util/KTime.h"

class KClock;

// The link searches for the PC. Every retry interval (2000 ms on the link's clock; the first
// attempt of the process at once) it asks the configuration service with a driverAlive, on the
// configuration connection of its earlier queries while there is one; the host whose service
// answers is the PC. Each step reads what came on that connection first, and the step that
// reads the answer runs the connection sequence: host route, command connection, registration,
// the connection request and its answer, probeConnected. Failures expected while searching (no
// configuration socket, no command connection, a refusal, no answer, a lost connection) are
// dismissed and retried.
//
// The probe side's reports are ignored here; a probe that disconnects sends the link to Idle.
class KConnectionToCorvelStateConnecting : public KConnectionToCorvelState {
public:
    static constexpr int kClassNumber = 428;
    static constexpr int kErrorTransitionToConnected = 42800;
    static constexpr int kErrorGo = 42801;
    static constexpr int kErrorConnectToCorvel = 42803;

    explicit KConnectionToCorvelStateConnecting(KSondrixConnectionToCorvel* link);
    ~KConnectionToCorvelStateConnecting() override;

    int TransitionFrom(KConnectionToCorvelState* current) override;
    int TransitionTo(KConnectionToCorvelStateIdle* next) override;
    int TransitionTo(KConnectionToCorvelStateConnecting* next) override;
    // The connection sequence; 0 or 42800, the link then stays here.
    int TransitionTo(KConnectionToCorvelStateConnected* next) override;

    int OnProbeConnected(KSystemInfoProbe*) override { return 0; }
    // Back to Idle; whether that works is the next step's concern.
    int OnProbeDisconnected() override;
    // Takes the answering host as the peer and lets the next step connect to it.
    int OnDriverAliveReply() override;

    // How long a step that asked the service waits for its answer before it moves on.
    static constexpr int kAnswerWaitMs = 50;

    // The most messages (each datagram at least one) that one reading of the configuration
    // connection takes. Anyone can send to its port, as fast as they like: the bound lets the
    // probe side's step come round, and it is a count, not a time, so that a receive buffer
    // full of the smallest datagrams (256 in the system's default of 212992 bytes) is read whole
    // in a step however slow the machine is, the service's answer behind them included.
    static constexpr int kDatagramsPerReading = 1024;
    // How often at most a sender of junk on that connection costs the event log a line.
    static constexpr int kUnreadableLogIntervalMs = 1000;

    // Reads what came on the configuration connection (anyone can send to its port), asks again
    // when the retry interval has passed and waits a moment for the answer, then connects once
    // a service answered; 0 or 42801.
    int Go() override;

    // A driverAlive, on a new configuration connection where there is none; 0 or 42803.
    int ConnectToCorvel();

private:
    // Reacts to what came on the configuration connection, at most kDatagramsPerReading
    // messages, and drops what cannot be read, the first logged as dismissed, then the first a
    // kUnreadableLogIntervalMs after the last logged, the rest quietly; true when the step ends
    // there (the connection failed), with its result. The step's first reading logs the timing
    // point of the reading, the others nothing.
    bool ReadAnswers(int& result);
    // After a query, until the answer has come or kAnswerWaitMs have passed: a datagram that is
    // not the answer ends no wait. True when the step ends there, with its result.
    bool WaitForAnswer(int& result);
    // Logs the failure as dismissed and postpones the next attempt by a retry interval.
    int Dismiss(int code);
    // The retry interval, on the link's clock: it starts anew, and the milliseconds since.
    void RestartRetry();
    int RetryElapsed();

    // The first connection attempt of the process runs at once; a rebuilt link waits.
    static bool firstAttempt_;

    const KClock* retryClock_ = nullptr;
    KMillisecondStamp retryStart_;
    bool driverReplyReceived_ = false;
    // Whether the step has logged its reading of the configuration connection, and dealt with a
    // message it could not read there; when such a message was last logged.
    bool readingLogged_ = false;
    bool unreadableLogged_ = false;
    bool unreadableEverLogged_ = false;
    KMillisecondStamp unreadableLoggedAt_ {};
};

#endif
