#ifndef KPROBEMETACOMMUNICATOR_H
#define KPROBEMETACOMMUNICATOR_H

#include "probe/core/KReportBound.h"
#include "probe/core/KSystemInfoProbe.h"
#include "probe/device/KDiagnosticModeFlag.h"
#include "probe/device/KProbeLoopBound.h"
#include "util/KTime.h"

#include <cstdint>
#include <memory>
#include <string>

class KClock;
class KProbeCommunicator;
class KSondrixSettings;

// The probe process's road to the probe and its authority on which probe is connected: probe
// commands with recovery when the probe does not answer, and the identification of the probe
// into its system-information record, which creates the command set the device models use.
// The transport itself (connecting, configuring the probe's port, sending and receiving) is a
// subclass's.
//
// Not in the class registry: class number 452 keys the event log and forms the error codes.
class KProbeMetaCommunicator {
public:
    static constexpr int kClassNumber = 452;

    static constexpr int kErrorSetSystemInfoProbe = 45202;
    static constexpr int kErrorSendAndReceive = 45206;
    static constexpr int kErrorResetError = 45207;
    static constexpr int kErrorUnknownProbeSerial = 45210;
    static constexpr int kErrorBrevisOnWrongPort = 45211;
    static constexpr int kErrorNimbarOnWrongPort = 45212;
    static constexpr int kErrorGetProbeSerialNumber = 45213;
    static constexpr int kErrorGetProbeSoftwareVersion = 45214;
    static constexpr int kErrorVersionWirelessNotResponding = 45215;
    static constexpr int kErrorSerialWirelessNotResponding = 45216;
    static constexpr int kErrorProbeChanged = 45217;
    static constexpr int kErrorNotAnswering = 45218;

    // The probe ports, as the process's argument selects them; kPortNone before.
    static constexpr int kPortNmb = 1;
    static constexpr int kPortVrx1 = 4;
    static constexpr int kPortVrx2 = 5;
    static constexpr int kPortNone = 7;

    // The time the probe has for each answer, unless set.
    static constexpr int kProbeAnswerMilliseconds = 2500;
    // A recovery is given up within so many answer times of the send that began it: no step of
    // it begins that could not end within them (a look for an answer owed and a wait, two answer
    // times). A bound of time, not of tries, so that a transport that fails faster does not give
    // up sooner. Its beeps the probe answers do not start it anew: they show the probe there, not
    // that it takes commands, so a probe that answers them and never a command is given up as a
    // silent one is, while one that drops a command now and then is recovered in a step or two.
    static constexpr int kUnansweredAnswerTimes = 20;
    // Where the diagnostic trace goes, in the working directory.
    static constexpr const char* kTraceFile = "probe.log";

    // Default settings, no command set, no port selected; keeps a copy of the flag.
    explicit KProbeMetaCommunicator(const KDiagnosticModeFlag& diagnosticMode);
    virtual ~KProbeMetaCommunicator();
    KProbeMetaCommunicator(const KProbeMetaCommunicator&) = delete;
    KProbeMetaCommunicator& operator=(const KProbeMetaCommunicator&) = delete;

    virtual int ConfigureProbePort() = 0;
    virtual int ConnectToProbe() = 0;
    virtual int DisconnectFromProbe() = 0;

    // Identifies the probe: reads its software version and serial number, decides its type
    // and markers by the serial number's range, creates the command set (replacing the last
    // one), reads the tip and checks that the probe suits the port; the serial-number text
    // ("BRV-" or "NMB-" and the number) is set only when all of that succeeded. A recovery under
    // way is forgotten: it was the last command set's. 0, 45202 (cascade), or the root 45210,
    // 45211 or 45212. A probe the port does not take (45211, 45212, and 45124 from the tip
    // reading) is named on standard output with its type, serial number, tip and port, and what
    // the port takes: the first time, and while the same probe is refused, once a minute with
    // the count of identifications since (RefusalLine).
    virtual int SetSystemInfoProbe();

    virtual int SendMessageToProbe(uint16_t count, const uint8_t* bytes) = 0;
    // count answer bytes into the answer buffer and the probe's status byte (0 when none came).
    virtual int ReceiveMessageFromProbe(uint16_t count, uint8_t* answer, uint8_t& status) = 0;

    void SetPortCode(int portCode) { portCode_ = portCode; }
    int GetPortCode() const { return portCode_; }

    // Copies the settings into the own ones; 0.
    int SetSondrixSettings(const KSondrixSettings& settings);
    const KSondrixSettings& GetSondrixSettings() const { return *settings_; }

    bool IsConnected() const { return connected_; }

    // The command set of the last identification, or null before one; owned here, replaced by
    // the next identification.
    KProbeCommunicator* GetProbeCommunicator() const { return probeCommunicator_.get(); }

    KSystemInfoProbe* GetSystemInfoProbe() { return &systemInfo_; }

    // Empty until an identification has succeeded.
    std::string GetProbeSerialNumberText() const { return serialNumberText_; }

    // One probe command: sends the command bytes and collects answerCount answer bytes and the
    // status byte. A failed exchange is dismissed, not reported. When the probe does not answer,
    // the port is configured again and the probe is recovered: the beep command 46 17 goes out
    // until the probe answers it, and then the command again. The recovery is carried on over
    // the probe side's steps (see BeginStep), so that no call waits in vain for more than one
    // exchange: a call whose exchange went unanswered returns the root 45218, its command not
    // carried out, and the first call of the next step carries the recovery on with its own
    // command. Once a probe is identified, a command answered after a recovery counts only when
    // the serial number still is the identified probe's: else the root 45217 (another probe, or
    // none behind the wireless kit), under 45206. 0 only with the command's own answer in
    // place. 45206, which ends the recovery, when it could not end within
    // kUnansweredAnswerTimes answer times of the send that began it, however many of its beeps
    // the probe answered, or at the first failure that waiting cannot mend
    // (FailedForLackOfAnswer). With the diagnostic flag set, a command answered after a
    // recovery appends one line to kTraceFile, at its own name (KAppendFile): a link, a FIFO, a
    // directory, a file with a second name or another user's file there is refused and nothing
    // is written. A trace that cannot be written is said on standard error with the reason, once
    // while the same reason stands and then at most once a minute (KReportBound); the command
    // goes on as it goes without a trace.
    int SendAndReceive(uint16_t commandCount, const uint8_t* command, uint16_t answerCount, uint8_t* answer,
                       uint8_t& status);

    // The probe side's step, from its beginning to its end. A recovery under way is carried on
    // only by the first call of SendAndReceive within a step: any other call while it is under
    // way, within a step or outside one (the link's, with the PC's commands), is refused at once
    // with the root 45218 and sends nothing. So no step waits for a silent probe longer than one
    // exchange (a look for the answer owed and a wait), and the PC's messages are read and
    // answered between the steps.
    void BeginStep() { stepMayRecover_ = true; }
    void EndStep() { stepMayRecover_ = false; }

    // Whether a command the probe left unanswered is being recovered.
    bool IsRecovering() const { return recovery_.underWay; }

    // The bound on what the exchanges the probe does not take may cost the main loop, over all
    // the items of every probe identified: a probe identified anew starts no new bound.
    KProbeLoopBound& GetLoopBound() { return loopBound_; }

    // How many calls of SendAndReceive sent something: one refused at once sent nothing, so a
    // caller tells by the count whether its command may have reached the probe.
    uint64_t GetCommandsSent() const { return commandsSent_; }

    // Whether the probe took the command of a call that failed (its number as GetCommandsSent gave
    // it after the call): the call's own answer came after its wait, while it was looked for
    // before the next command went out or ahead of the next wait's own answer, and not from the
    // wireless kit. An answer that late is no less the probe's: what it shows the probe took is
    // known from then on. A query.
    bool WasTakenLate(uint64_t call) const;

    // Commands 17 and 16 without recovery; 0, 45213, or the root 45216 when the wireless kit
    // reports the probe absent (a known probe then leaves 0 with the serial 0).
    int GetProbeSerialNumber(uint16_t& serial);

    // Commands 1 and 2 without recovery, as "major.minor"; 0, 45214, or the root 45215.
    int GetProbeSoftwareVersion(std::string& version);

    // Command 3, no answer read; 0 or 45207.
    int ResetError();

    bool IsProbeConnectionOk();

    // The time the probe has for each answer, and the clock of that time and of giving a
    // command up (the steady clock unless set; not owned).
    void SetProbeAnswerMilliseconds(int milliseconds) { probeAnswerMilliseconds_ = milliseconds; }
    int GetProbeAnswerMilliseconds() const { return probeAnswerMilliseconds_; }
    virtual void SetProbeAnswerClock(const KClock& clock) { probeAnswerClock_ = &clock; }
    const KClock& GetProbeAnswerClock() const { return *probeAnswerClock_; }

    // The clock of the bounds on the lines this object writes to standard output while a
    // failure persists (the steady clock unless set; not owned).
    virtual void SetReportClock(const KClock& clock)
    {
        refusalReports_.SetClock(clock);
        traceReports_.SetClock(clock);
    }

    // The line that names a probe the port does not take: "Probe refused: " the probe
    // ("a Nimbar, serial number 2345, tip 3"), the port ("on port 1 (VRX1)") and what that port
    // takes. Port codes and types as the identification knows them; a Nimbar with the tip 11 is
    // a BrevisQR.
    static std::string RefusalLine(uint16_t probeType, uint16_t serial, int tip, int portCode);

protected:
    // Whether the exchange that failed last (the calling thread's error tree) failed because an
    // answer did not come in time, the probe's or the transport's: trying again may mend that.
    virtual bool FailedForLackOfAnswer() const = 0;

    // The transport's number of the probe's answer owed at present (0: none), and whether the one
    // of that number came whole after its wait gave up, with its status byte; none by default.
    virtual uint64_t GetOwedAnswer() const { return 0; }
    virtual bool CameLate(uint64_t /*owed*/, uint8_t& /*status*/) const { return false; }

    bool connected_ = false;

private:
    // The recovery of a command the probe left unanswered, carried over the steps.
    struct Recovery {
        bool underWay = false;
        bool beepNext = false;                  // else the command goes out again
        bool beepAnswered = false;              // the probe answered a beep of it
        KMillisecondStamp begun {};             // the send that went unanswered first
        bool traced = false;                    // a beep went out with the diagnostic flag set
    };

    void Register();
    // Whether the answer of that number, owed for the call's command, came late from the probe
    // itself.
    bool CameTaken(uint64_t call, uint64_t answer) const;
    // One exchange of a call of SendAndReceive went unanswered with the result: the recovery
    // begins (at the call's start) or goes on. The root 45218, or 45206 when it is given up.
    int OnUnanswered(int result, const KMillisecondStamp& callStart);
    // Writes the line of a probe the port does not take, where its bound lets it.
    void ReportRefusal(uint16_t probeType, uint16_t serial, int tip);
    // Adds the text to the trace file; one that cannot be written is said on standard error,
    // where its bound lets it. The exchange goes on either way.
    void Trace(const std::string& text);
    // One command byte sent alone and one answer byte read, without recovery; 0 or code.
    int ReadByteAnswer(uint8_t command, uint8_t& answer, uint8_t& status, int code);
    // Whether the identified probe still answers: 0, 45213, or the root 45217.
    int ConfirmProbe();

    std::unique_ptr<KSondrixSettings> settings_;
    std::unique_ptr<KProbeCommunicator> probeCommunicator_;
    std::string serialNumberText_;
    uint16_t serialNumber_ = 0;                     // of the identified probe
    KDiagnosticModeFlag diagnosticMode_;
    KSystemInfoProbe systemInfo_;
    int portCode_ = kPortNone;
    int probeAnswerMilliseconds_ = kProbeAnswerMilliseconds;
    const KClock* probeAnswerClock_;
    Recovery recovery_;
    bool stepMayRecover_ = false;
    uint64_t commandsSent_ = 0;
    // The last call whose own command went unanswered and the transport's number of its answer,
    // and the last such call whose answer came late from the probe.
    uint64_t unansweredCall_ = 0;
    uint64_t unansweredAnswer_ = 0;
    uint64_t lateTakenCall_ = 0;
    KProbeLoopBound loopBound_;
    // The lines of a refused probe: bound while the same probe is refused.
    KReportBound refusalReports_;
    std::string lastRefusal_;
    // The lines of a trace file that cannot be written: bound while the same reason stands.
    KReportBound traceReports_;
    std::string lastTraceFailure_;
};

#endif
