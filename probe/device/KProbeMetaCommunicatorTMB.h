#ifndef KPROBEMETACOMMUNICATORTMB_H
#define KPROBEMETACOMMUNICATORTMB_H

#include "probe/device/KProbeMetaCommunicator.h"

#include <memory>
#include <string>

class KClock;
class KTimingBoard;

// The probe reached through the timing board's strober port: connecting to the board (and
// judging its firmware), configuring the probe's port from the settings, and carrying the
// probe's bytes. The port code picks the strober port: the NMB port is port 1, VRX1 port 2,
// VRX2 port 3.
//
// Not in the class registry: class number 456 keys the event log and forms the error codes.
class KProbeMetaCommunicatorTMB : public KProbeMetaCommunicator {
public:
    static constexpr int kClassNumber = 456;

    static constexpr int kErrorSendMessageToProbe = 45600;
    static constexpr int kErrorReceiveMessageFromProbe = 45601;
    static constexpr int kErrorSetSystemInfoProbe = 45602;
    static constexpr int kErrorConfigureProbePort = 45603;
    static constexpr int kErrorConnectToProbe = 45604;
    static constexpr int kErrorDisconnectFromProbe = 45605;
    static constexpr int kErrorSendWrongStroberPort = 45606;
    static constexpr int kErrorConfigureWrongStroberPort = 45607;

    // The oldest timing-board firmware the probe exchange works with.
    static constexpr const char* kMinimumCoreCodeVersion = "1.4";
    static constexpr const char* kMinimumExtensionCodeVersion = "1.8";

    // A timing board on the daemon of serial port 1 ("/tmp/serif"), or on the daemon at the path.
    explicit KProbeMetaCommunicatorTMB(const KDiagnosticModeFlag& diagnosticMode);
    KProbeMetaCommunicatorTMB(const KDiagnosticModeFlag& diagnosticMode, const std::string& daemonPath);
    ~KProbeMetaCommunicatorTMB() override;

    // Configures the port's strober port from the settings' four serial codes; 0, 45603, or
    // the root 45607 for a port code without a strober port.
    int ConfigureProbePort() override;

    // Connects the timing board and checks its firmware. Firmware older than the minimum
    // versions ends the process with exit code 1, after "TimingBoard software too old" on
    // standard output and the versions on standard error. 0 or 45604. Standard output takes
    // "T850Probe - connecting to timingboard..." and " OK", or " failed!" with the root of the
    // failure; a failure that persists (the daemon away, tried again every second) the first
    // time and then once a minute, with the count of tries since the last such line.
    int ConnectToProbe() override;
    int DisconnectFromProbe() override;

    // Whether the timing board is connected and its connection to the daemon is lost for good.
    // Nothing here connects it again: the probe process builds its objects anew for that.
    bool IsConnectionLost() const;

    // The base's identification; then the timing board's record goes into the probe's. 0 or
    // 45602.
    int SetSystemInfoProbe() override;

    // 0, 45600, or the root 45606 for a port code without a strober port.
    int SendMessageToProbe(uint16_t count, const uint8_t* bytes) override;
    // 0 or 45601 (the timing board's 12347 at the root when the probe stayed silent).
    int ReceiveMessageFromProbe(uint16_t count, uint8_t* answer, uint8_t& status) override;

    // The clock of the time the probe has for each answer, for the timing board's waits as for
    // giving a command up (the steady clock unless set); not owned.
    void SetProbeAnswerClock(const KClock& clock) override;
    // The clocks of the timing board's waits for the daemon's answers and for the board's
    // answers to its commands (the steady clock unless set); not owned.
    void SetTimingBoardClocks(const KClock& daemon, const KClock& answers);
    void SetReportClock(const KClock& clock) override;

    // Whether a firmware version text is older than the minimum, compared number by number
    // ("1.10" is newer than "1.4", "1.4.0" is "1.4"). A text that is not numbers separated by
    // points cannot be judged and is not older.
    static bool IsOlderVersion(const std::string& version, const std::string& minimum);

protected:
    // The daemon left a message unanswered (2613, 2617) or the probe its command (12347).
    bool FailedForLackOfAnswer() const override;
    // The timing board's.
    uint64_t GetOwedAnswer() const override;
    bool CameLate(uint64_t owed, uint8_t& status) const override;

private:
    void Register();

    std::unique_ptr<KTimingBoard> timingBoard_;
    KReportBound connectReports_;
};

#endif
