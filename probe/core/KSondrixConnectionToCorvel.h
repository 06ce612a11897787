#ifndef KSONDRIXCONNECTIONTOCORVEL_H
#define KSONDRIXCONNECTIONTOCORVEL_H

#include "message/KConnectionToCorvel.h"
#include "net/KMessageEventHandler.h"
#include "net/KRouterHelperBase.h"
#include "probe/core/KConnectionToCorvelLink.h"
#include "probe/core/KReportBound.h"
#include "util/KClock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class KConnectionToCorvelState;
class KConnectionToProbeLink;
class KSystemInfoProbe;

// The probe process's link to the application PC. It finds the PC through the measuring
// driver's configuration service (a driverAlive to the group 225.0.0.37:10000, whose
// acknowledgement names the PC's host), keeps a TCP command connection to port 50012 of that
// host, reports what the probe side tells it (KConnectionToCorvelLink) as messages to the PC,
// and hands the PC's commands on to the probe side (KConnectionToProbeLink).
//
// What it does over time is a state machine of three state objects, which the link owns:
// Idle (0) waits for a probe, Connecting (1) searches for the PC and opens the command
// connection, Connected (2) reports to the PC and supervises it with lifeticks. The link
// routes every event and every step to its current state; every change of state goes through
// ChangeState. Its event-log records and error codes are those of class 424.
//
// The configuration connection takes datagrams from anyone: only the service's acknowledgement
// is reacted to there, any other message is dropped. The commands of the PC are obeyed only on
// the command connection.
//
// Everything runs on the main loop's thread: from main, from a state, or from a message's
// reaction while a handler is polled.
class KSondrixConnectionToCorvel : public KConnectionToCorvel, public KConnectionToCorvelLink {
public:
    static constexpr int kClassNumber = 424;

    enum StateIndex { kIdle = 0, kConnecting = 1, kConnected = 2 };

    static constexpr const char* kConfigServiceGroup = "225.0.0.37";
    static constexpr uint16_t kConfigServicePort = 10000;
    static constexpr int32_t kCommandPort = 50012;
    // The interface the host route to the PC goes through.
    static constexpr const char* kRouteInterface = "eth0";
    static constexpr uint32_t kDefaultLifetickRequestPeriod = 10000;
    static constexpr uint32_t kDefaultLifetickTimeout = 20000;
    static constexpr int kDefaultConnectRetryInterval = 2000;
    static constexpr int kDefaultConnectionReplyTimeout = 2000;
    // The dump file the PC's dumpLog names by its directory.
    static constexpr const char* kDumpFileName = "Sondrix.log";

    static constexpr int kErrorOnProbeAlarm = 42400;
    static constexpr int kErrorOnButtonEvent = 42401;
    static constexpr int kErrorOnNewTipNumber = 42402;
    static constexpr int kErrorOnTemperatureEvent = 42403;
    static constexpr int kErrorGo = 42404;
    static constexpr int kErrorChangeState = 42405;
    static constexpr int kErrorActivateThreeColouredFeedbackLed = 42406;
    static constexpr int kErrorSetThreeColouredFeedbackLed = 42407;
    static constexpr int kErrorSetFeedbackLed = 42408;
    static constexpr int kErrorSetBeeper = 42409;
    static constexpr int kErrorSetSettings = 42410;
    static constexpr int kErrorReactToEvent = 42411;
    static constexpr int kErrorWaitForReplyOnConfigConnection = 42412;
    static constexpr int kErrorOnProbeDisconnected = 42413;
    static constexpr int kErrorOnProbeConnected = 42414;
    static constexpr int kErrorCommandConnectionNotOpened = 42415;
    static constexpr int kErrorConfigConnectionNotOpened = 42416;
    static constexpr int kErrorOnError = 42417;
    static constexpr int kErrorDumpLog = 42418;
    static constexpr int kErrorOnDriverAliveReply = 42419;
    static constexpr int kErrorConnectionNotAccepted = 42421;

    // The owner of the configuration connection's handler: it hands only the service's
    // acknowledgement on to the link and drops every other message.
    class ConfigReceiver {
    public:
        explicit ConfigReceiver(KSondrixConnectionToCorvel* link) : link_(link) {}
        int ReactToEvent(KMessage* message);

    private:
        KSondrixConnectionToCorvel* link_;
    };
    using ConfigHandler = KMessageEventHandler<ConfigReceiver>;

    // How the link ends the process after the PC's dumpLog: with the exit status.
    using ProcessEnd = std::function<void(int status)>;

    // Without a router helper the link makes a KRouterHelper for the interface eth0.
    explicit KSondrixConnectionToCorvel(std::unique_ptr<KRouterHelperBase> routerHelper = nullptr);
    ~KSondrixConnectionToCorvel() override;

    // --- What the probe side reports (KConnectionToCorvelLink): each is handed to the current
    // state; a failure adds the operation's own code.
    int OnError() override;                                    // 42417
    int OnProbeAlarm(const std::string& alarm) override;       // 42400
    int OnButtonEvent(int event, int button) override;         // 42401
    int OnTemperatureEvent(int temperature, int sensor) override;  // 42403
    int OnNewTipNumber(int tip) override;                      // 42402
    int OnProbeDisconnected() override;                        // 42413, the record is kept
    int OnProbeConnected(KSystemInfoProbe* probe) override;    // 42414, the record is not taken

    // The probe side; not owned.
    void SetConnectionToProbe(KConnectionToProbeLink* probe) { probe_ = probe; }

    // Whether the failure in the calling thread's error tree means that a connection is lost:
    // its root is one of the socket codes of a broken or closed connection, or the peer closed
    // it (2111 anywhere). Writes "Error occurred: " and the tree's codes to standard output for
    // the first failure it judges in a step of the main loop (from the end of the link's last
    // step to the end of its next) and for the step's first lost connection, nothing for the
    // others.
    bool IsConnectionError();

    // --- The PC's commands (the framework's KConnectionToCorvel).

    // Writes the event log to the directory text with "Sondrix.log" appended (no separator is
    // put between), then ends the process with status 0. The file is written beside its place
    // and renamed into it, and only a regular file is ever replaced: an existing symbolic link,
    // directory or device of that name is refused with 42418, and so is a failed write; the
    // process then goes on and the PC is told through the error report.
    int DumpLog(const std::string& directory) override;

    // Each handed on to the probe side with its own code on failure (42406 to 42410).
    int ActivateThreeColouredFeedbackLed(bool on) override;
    int SetThreeColouredFeedbackLed(uint16_t colour) override;
    int SetFeedbackLed(int32_t led, int32_t duration, int32_t offTime, int32_t onTime) override;
    int SetBeeper(int32_t duration, const std::vector<KBeepStep>& steps) override;
    // The first five values go to the probe side; only when it takes them do the last two
    // become the lifetick request period and time-out.
    int SetSettings(int32_t beeperVolume, int32_t buttonPressDelay, int32_t holdTime, int32_t storedSetting,
                    int32_t temperatureThreshold, int32_t lifetickRequestPeriod, int32_t lifetickTimeout) override;

    // The offered protocol version: 1 at first, one lower after each protocol refusal.
    uint16_t GetProtocolVersion() const { return protocolVersion_; }
    uint32_t GetLifetickRequestPeriod() const { return lifetickRequestPeriod_; }
    uint32_t GetLifetickTimeout() const { return lifetickTimeout_; }

    // Makes the state of the index current after it has taken over from the current one;
    // 0 or 42405 (the index stays). Changing to the current state is allowed.
    int ChangeState(int index);
    int GetStateIndex() const { return current_; }

    // One step of the main loop: the current state's step. A failure is reported through the
    // current state (to the PC while connected) and, where it broke a connection, ends in
    // Connecting; only a failure of that recovery is returned (42404).
    int Go();

    // The probe side's state: non-zero while a probe is connected; 0 without a probe side.
    int IsProbeConnected() const;

    KNetObjectEthernetTCP* GetCommandConnection() override { return command_.get(); }
    KNetObjectEthernetUDP* GetConfigConnection() override { return config_.get(); }
    KMessageEventHandler<KConnectionToCorvel>* GetCommandMessageEventHandler() override { return commandHandler_.get(); }
    ConfigHandler* GetConfigMessageEventHandler() { return configHandler_.get(); }

    // Waits on the configuration connection for the reply to the message number; 0 or 42412.
    int WaitForReplyOnConfigConnection(uint16_t number, int32_t timeout);

    // The probe record handed in by OnProbeConnected, null while there is none.
    KSystemInfoProbe* GetSystemInfoProbe() const { return probeInfo_; }
    bool GetProbeIdentity(std::string& serialNumber, std::string& softwareVersion) override;

    // The reaction to a message received on either connection; 0 or 42411.
    int ReactToEvent(KMessage* message) override;

    // A client connection to port 50012 of the peer address; 0 or 42415 (root). An existing one
    // is reset first; one that does not open is not kept.
    int OpenCommandConnection();
    // Gives up the command connection and its handler.
    void ResetCommandConnection();

    // The configuration service has answered; handed to the current state; 0 or 42419.
    int OnDriverAliveReply() override;

    // Accepts the PC's answer only when both flags are non-zero; 0 or 42421 (root). A protocol
    // flag of 0 lowers the protocol version by one (65535 after 0).
    int HandleReplyToRequestConnection(uint16_t serialNumberOk, uint16_t protocolOk) override;

    // Whether the message the link reacted to last was the PC's answer that accepted the
    // connection; 0, or 42421 (root) when it was any other message. The wait for the answer
    // to the connection request ends on whatever message carries the request's number as its
    // reply-to, and that alone does not make it the answer.
    int CheckConnectionAccepted() const;

    // A datagram connection to the configuration service's group; 0 or 42416 (root). An
    // existing one is closed first; one that does not open is not kept.
    int OpenConfigConnection();
    void CloseConfigConnection();

    void SetPeerAddress(const std::string& address) override;
    std::string GetPeerAddress() const { return peerAddress_; }

    // The PC has answered the lifetick request (false); only the Connected state keeps it.
    void SetLifetickRequestPending(bool pending) override;

    // The host route to the peer through eth0's address, made with the router helper on each
    // connection; the route of an earlier one stays, and a PC on another subnet stays
    // reachable. A failure is logged and does not stop the connection: the PC may be reachable
    // without it.
    void AddRouteToPeer();

    // The waits of the search for the PC, 2000 ms each unless a test shortens them: between
    // connection attempts, and for the PC's answer to the connection request.
    void SetConnectRetryInterval(int milliseconds) { connectRetryInterval_ = milliseconds; }
    int GetConnectRetryInterval() const { return connectRetryInterval_; }
    void SetConnectionReplyTimeout(int milliseconds) { connectionReplyTimeout_ = milliseconds; }
    int GetConnectionReplyTimeout() const { return connectionReplyTimeout_; }

    // The clock of the search's retries, of the PC's supervision (its silence, the lifetick
    // request) and of the connections' waits: the system's unless a test sets another before
    // the connections open (not owned).
    void SetClock(const KClock& clock) { clock_ = &clock; }
    const KClock& GetClock() const { return *clock_; }

    // Whether an interface whose name begins with "eth" has an address: the search for the PC
    // goes out on those interfaces alone. Where none has, a line on standard output says so and
    // why nothing is found: at the link's first step and then at most once a minute, with the
    // count of searches since (a list that cannot be read counts as one that has an interface,
    // and the search meets the failure itself).
    bool HasSearchInterface();
    // The clock of the bound on that line (the system's unless set; not owned).
    void SetReportClock(const KClock& clock) { interfaceReports_.SetClock(clock); }

    // What ends the process after a dump: std::exit unless a test puts something else in.
    void SetProcessEnd(ProcessEnd end) { processEnd_ = std::move(end); }

private:
    KConnectionToCorvelState* CurrentState() const { return states_[current_].get(); }

    // Forwards a command to the probe side; its code on failure or without a probe side.
    int Forward(int code, const std::function<int(KConnectionToProbeLink&)>& command);

    // The current state's step and what follows its failure.
    int GoCurrentState();
    // Handed-over command connections are freed between the states' steps, never while a
    // reaction that gave the connection up may still run on its handler.
    void FreeRetiredConnections();

    std::array<std::unique_ptr<KConnectionToCorvelState>, 3> states_;
    int current_ = kIdle;
    KConnectionToProbeLink* probe_ = nullptr;
    std::unique_ptr<KNetObjectEthernetTCP> command_;
    std::unique_ptr<KNetObjectEthernetUDP> config_;
    ConfigReceiver configReceiver_;
    std::unique_ptr<ConfigHandler> configHandler_;
    std::unique_ptr<KMessageEventHandler<KConnectionToCorvel>> commandHandler_;
    std::vector<std::unique_ptr<KMessageEventHandler<KConnectionToCorvel>>> retiredHandlers_;
    std::vector<std::unique_ptr<KNetObjectEthernetTCP>> retiredConnections_;
    uint16_t protocolVersion_ = 1;
    bool lastReactionAccepted_ = false;
    KSystemInfoProbe* probeInfo_ = nullptr;
    std::string peerAddress_;
    uint32_t lifetickRequestPeriod_ = kDefaultLifetickRequestPeriod;
    uint32_t lifetickTimeout_ = kDefaultLifetickTimeout;
    std::unique_ptr<KRouterHelperBase> routerHelper_;
    int connectRetryInterval_ = kDefaultConnectRetryInterval;
    int connectionReplyTimeout_ = kDefaultConnectionReplyTimeout;
    const KClock* clock_ = &KClock::System();
    ProcessEnd processEnd_;
    // Whether the step has written its line of a failure, and of a lost connection.
    bool errorLineWritten_ = false;
    bool lostLineWritten_ = false;
    bool interfacesLookedAt_ = false;
    KReportBound interfaceReports_;
};

#endif
