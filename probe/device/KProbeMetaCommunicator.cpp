/*
 * Identifies the probe on a port and carries commands to it, mending the link when an answer stays
 * out. SetSystemInfoProbe reads version, serial number and tip, and sets serialNumberText_ last,
 * so a non-empty text means an identified probe. SendAndReceive hands an unanswered exchange to
 * OnUnanswered, which starts or continues recovery_; later calls then send a beep ahead of their
 * command until the probe takes it or the recovery's time is over. The version and serial reads go
 * through ReadByteAnswer, outside that recovery, so ConfirmProbe can use them from within
 * SendAndReceive.
 */
#include "probe/device/KProbeMetaCommunicator.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/core/KSondrixSettings.h"
#include "probe/device/KProbeCommandSet.h"
#include "probe/device/KProbeCommunicator.h"
#include "util/KAppendFile.h"
#include "util/KClock.h"

#include <iostream>
#include <sstream>

namespace {

// The last number is 1 for the errors raised here as root errors and 0 for those that cascade from
// an earlier one.
const KErrorRegistrar kErrors[] = {
    {45202, "KProbeMetaCommunicator::SetSystemInfoProbe() \n\t Error: (KPROBEMETACOMMUNICATOR_SETSYSTEMINFOPROBE)", 0},
    {45206, "KProbeMetaCommunicator::SendAndReceive() \n\t Error: (KPROBEMETACOMMUNICATOR_SENDANDRECEIVE)", 0},
    {45207, "KProbeMetaCommunicator::ResetError() \n\t Error: (KPROBEMETACOMMUNICATOR_RESETERROR)", 0},
    {45210, "KProbeMetaCommunicator::SetSystemInfoProbe() \n\t Error: The connected probe has a serial out of known range (KPROBEMETACOMMUNICATOR_SETSYSTEMINFOPROBE_UNKNOWNPROBESERIAL)", 1},
    {45211, "KProbeMetaCommunicator::SetSystemInfoProbe() \n\t Error: Brevis probe plugged in Nimbar-port (KPROBEMETACOMMUNICATOR_SETSYSTEMINFOPROBE_BREVISPROBE_ON_WRONG_PORT)", 1},
    {45212, "KProbeMetaCommunicator::SetSystemInfoProbe() \n\t Error: Nimbar plugged in Brevis probe-port (KPROBEMETACOMMUNICATOR_SETSYSTEMINFOPROBE_NIMBAR_ON_WRONG_PORT)", 1},
    {45213, "KProbeMetaCommunicator::GetProbeSerialNumber() \n\t Error: (KPROBEMETACOMMUNICATOR_GETPROBESERIALNUMBER)", 0},
    {45214, "KProbeMetaCommunicator::GetProbeSoftwareVersion() \n\t Error: (KPROBEMETACOMMUNICATOR_GETPROBESOFTWAREVERSION)", 0},
    {45215, "KProbeMetaCommunicator::GetProbeSoftwareVersion()  \n\t Error: The wireless kit sent a wireless-not-responding error (KPROBEMETACOMMUNICATOR_GETPROBESOFTWAREVERSION_WIRELESSNOTRESPONDING)", 1},
    {45216, "KProbeMetaCommunicator::GetProbeSerialNumber()  \n\t Error: The wireless kit sent a wireless-not-responding error (KPROBEMETACOMMUNICATOR_GETPROBESERIALVERSION_WIRELESSNOTRESPONDING)", 1},
    {45217, "KProbeMetaCommunicator::SendAndReceive() \n\t Error: The probe that answered after a recovery is not the identified probe (KPROBEMETACOMMUNICATOR_SENDANDRECEIVE_PROBECHANGED)", 1},
    {45218, "KProbeMetaCommunicator::SendAndReceive() \n\t Error: The probe does not answer at present: the command was not carried out, and the probe is being recovered (KPROBEMETACOMMUNICATOR_SENDANDRECEIVE_PROBENOTANSWERING)", 1},
};

enum TimingPoint {
    kSetSondrixSettingsPoint = 1,
    kIsProbeConnectionOkPoint = 2,
    kSetSystemInfoProbePoint = 5,
    kResetErrorPoint = 6,
    kReceiveMessageFromProbePoint = 7,
    kSendAndReceivePoint = 8,
    kGetProbeSerialNumberPoint = 9,
    kGetProbeSoftwareVersionPoint = 10,
};

// Register names the points listed here, so a new TimingPoint needs its entry in this table as
// well.
const struct {
    int point;
    const char* name;
} kTimingPoints[] = {
    {kSetSondrixSettingsPoint, "SetSondrixSettings()"},
    {kIsProbeConnectionOkPoint, "IsProbeConnectionOk()"},
    {kSetSystemInfoProbePoint, "SetSystemInfoProbe()"},
    {kResetErrorPoint, "ResetError()"},
    {kReceiveMessageFromProbePoint, "ReceiveMessageFromProbe()"},
    {kSendAndReceivePoint, "SendAndReceive()"},
    {kGetProbeSerialNumberPoint, "GetProbeSerialNumber()"},
    {kGetProbeSoftwareVersionPoint, "GetProbeSoftwareVersion()"},
};

// What the probe process reports of itself in the probe's record.
const char* const kSoftwareBuildDate = "Oct 22 2008";
const char* const kSoftwareVersion = "3.0";
const char* const kSoftwareRevision = "40";

// The serial-number ranges of the probe kinds and their markers.
const uint16_t kFirstBrevisSerial = 1000;
const uint16_t kLastBrevisSerial = 1999;
const uint16_t kFirstNimbarSerial = 2000;
const uint16_t kLastNimbarSerial = 3999;
const uint16_t kBrevisMarkers = 20;
const uint16_t kNimbarMarkers = 9;

// The record's port numbers of the two ports that have one.
const uint16_t kNmbPortNumber = 0;
const uint16_t kVrx1PortNumber = 1;

// Writes the count in brackets, then each byte as a signed decimal: the bytes 5 and 200 give "[2]
// 5 -56 ". The outer cast to int is needed, since a stream would print an int8_t as a character.
void WriteTraceBytes(std::ostream& trace, uint16_t count, const uint8_t* bytes)
{
    trace << "[" << count << "] ";
    for (uint16_t i = 0; i < count; ++i)
        trace << static_cast<int>(static_cast<int8_t>(bytes[i])) << " ";
}

}

// settings_ is made here and lives as long as the object, so SetSondrixSettings can copy into it
// without a null check.
KProbeMetaCommunicator::KProbeMetaCommunicator(const KDiagnosticModeFlag& diagnosticMode)
    : settings_(std::make_unique<KSondrixSettings>()), diagnosticMode_(diagnosticMode),
      probeAnswerClock_(&KClock::System())
{
    Register();
}

KProbeMetaCommunicator::~KProbeMetaCommunicator()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

void KProbeMetaCommunicator::Register()
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeMetaCommunicator");
    for (const auto& point : kTimingPoints)
        KLogger::RegisterTimingPointName(kClassNumber, point.point, point.name);
}

int KProbeMetaCommunicator::SetSondrixSettings(const KSondrixSettings& settings)
{
    KLogTimingPoint(kClassNumber, kSetSondrixSettingsPoint, 0, this);
    settings_->CopyFrom(settings);
    return 0;
}

// Sends one command and reads its answer. It returns kErrorNotAnswering while a recovery goes on,
// and kErrorSendAndReceive once the recovery is given up or cannot help, or when the probe that
// came back could not be confirmed as the identified one. Only on 0 may the caller use the answer.
int KProbeMetaCommunicator::SendAndReceive(uint16_t commandCount, const uint8_t* command, uint16_t answerCount,
                                           uint8_t* answer, uint8_t& status)
{
    using namespace KProbeCommandSet;
    KLogTimingPoint(kClassNumber, kSendAndReceivePoint, 0, this);
    // A recovery goes on at the first call of a step only: no other call waits for the probe.
    if (recovery_.underWay && !stepMayRecover_)
        return K_ROOT_ERROR(kErrorNotAnswering);
    // Cleared even when no recovery runs yet: if this call goes unanswered and starts one, the
    // step's later calls are refused at once instead of each waiting for a silent probe.
    stepMayRecover_ = false;
    // Numbers the calls that got past the refusal above, starting at 1, so 0 can stand for no call
    // in unansweredCall_ and lateTakenCall_.
    ++commandsSent_;

    static const uint8_t kRecovery[] = {kBeep, kRecoveryBeep};
    // Where nothing is to be read, a scratch byte stands for the buffer.
    uint8_t scratch = 0;
    uint8_t* const buffer = answerCount == 0 || answer == nullptr ? &scratch : answer;
    // A null answer reads nothing even if answerCount is not 0, so the one scratch byte is never
    // overrun.
    const uint16_t expected = answer == nullptr ? 0 : answerCount;
    // Taken before the first send, so that the wait of the call that starts a recovery counts
    // towards the recovery's time.
    const KMillisecondStamp callStart = GetProbeAnswerClock().Now();
    // Runs at most twice: a beep that is taken clears beepNext, and the second pass sends the
    // command itself. Any failure leaves the loop through OnUnanswered.
    for (;;) {
        const bool beep = recovery_.underWay && recovery_.beepNext;
        if (beep && diagnosticMode_.Get() && !recovery_.traced) {
            // The trace file is there once a recovery began, whether or not a line follows.
            Trace(std::string());
            recovery_.traced = true;
        }
        int result = beep ? SendMessageToProbe(sizeof kRecovery, kRecovery) : SendMessageToProbe(commandCount, command);
        // The beep is read with no answer bytes expected, which leaves the caller's buffer
        // untouched until its own command is answered.
        if (result == 0)
            result = ReceiveMessageFromProbe(beep ? 0 : expected, beep ? &scratch : buffer, status);
        if (result != 0) {
            // Its answer may still come: the call's own, or the recovery's beep's. The one owed
            // before it may have come meanwhile.
            if (CameTaken(unansweredCall_, unansweredAnswer_))
                lateTakenCall_ = unansweredCall_;
            // The earlier unanswered call was looked at first because these two lines overwrite
            // it. A beep is stored as 0: its late answer must not pass for a command the probe
            // took.
            unansweredCall_ = beep ? 0 : commandsSent_;
            // Asked right after the failed exchange, so that the answer noted is the one this
            // exchange still owes.
            unansweredAnswer_ = GetOwedAnswer();
            return OnUnanswered(result, callStart);
        }
        if (!beep)
            break;
        // The probe took the recovery: the command goes out again, within the recovery's time.
        recovery_.beepNext = false;
        recovery_.beepAnswered = true;
    }

    // The recovery is cleared before the probe is confirmed, so a failed confirmation leaves none
    // running. The copy keeps what is still needed of it: whether a beep was answered and whether
    // the trace was begun.
    const Recovery ended = recovery_;
    recovery_ = Recovery();
    // A probe silent long enough to need a recovery may have been swapped for another, whose
    // answer this is.
    if (ended.beepAnswered && !serialNumberText_.empty() && ConfirmProbe() != 0)
        return K_CASCADE_ERROR(kErrorSendAndReceive);
    // Set only when a beep was sent in diagnostic mode, so the trace holds just the exchanges that
    // ended a recovery, and none whose probe could not be confirmed.
    if (ended.traced) {
        std::ostringstream trace;
        trace << "command: ";
        WriteTraceBytes(trace, commandCount, command);
        trace << " answer: ";
        WriteTraceBytes(trace, expected, buffer);
        trace << "\n";
        Trace(trace.str());
    }
    return 0;
}

// Configures the port anew after each failed exchange, then decides whether the recovery goes on.
// It goes on only if the exchange, and the port's configuration if that failed too, failed for
// lack of an answer.
int KProbeMetaCommunicator::OnUnanswered(int result, const KMillisecondStamp& callStart)
{
    // Expected while the probe is away: the recovery deals with it.
    KReportDismissed(result, kClassNumber, __LINE__, this);
    // Asked before the port is configured, because a failure there is judged by the same question
    // and both must be mendable.
    bool mendable = FailedForLackOfAnswer();
    const int configured = ConfigureProbePort();
    if (configured != 0) {
        KReportDismissed(configured, kClassNumber, __LINE__, this);
        mendable = mendable && FailedForLackOfAnswer();
    }
    // A recovery already under way keeps its begun time, so repeated failures add up against one
    // limit instead of restarting it.
    if (!recovery_.underWay) {
        recovery_ = Recovery();
        recovery_.underWay = true;
        recovery_.begun = callStart;
    }
    recovery_.beepNext = true;
    // A step of the recovery begins only while it can end, a look for an answer owed and a
    // wait, within the recovery's time.
    const int lastStepMs = (kUnansweredAnswerTimes - 2) * probeAnswerMilliseconds_;
    if (!mendable || GetProbeAnswerClock().ElapsedSince(recovery_.begun) > lastStepMs) {
        // Giving up clears the recovery, so the next call sends its command directly, without a
        // beep, and a new failure starts a new recovery with its full time.
        recovery_ = Recovery();
        return K_CASCADE_ERROR(kErrorSendAndReceive);
    }
    return K_ROOT_ERROR(kErrorNotAnswering);
}

// Tells whether a call that failed as unanswered was carried out after all. It knows the latest
// unanswered call, whose answer is looked for now, and the last earlier one found taken when a
// newer failure replaced it; for other calls it says false.
bool KProbeMetaCommunicator::WasTakenLate(uint64_t call) const
{
    return call != 0 && (call == lateTakenCall_ || (call == unansweredCall_ && CameTaken(unansweredCall_, unansweredAnswer_)));
}

// An answer that came late counts only if it is the probe's own: the wireless kit's not-responding
// status means the probe never got the command.
bool KProbeMetaCommunicator::CameTaken(uint64_t call, uint64_t answer) const
{
    uint8_t status = 0;
    return call != 0 && CameLate(answer, status) && status != KProbeCommandSet::kStatusWirelessNotResponding;
}

// Compares the serial number read now with the identified one. GetProbeSerialNumber can succeed
// with 0, which never matches here, as identified serials lie between 1000 and 3999.
int KProbeMetaCommunicator::ConfirmProbe()
{
    uint16_t serial = 0;
    if (const int result = GetProbeSerialNumber(serial))
        return result;
    // A serial of 0 is the wireless kit's answer for a probe it cannot reach: which probe
    // comes back is not known either.
    if (serial != serialNumber_)
        return K_ROOT_ERROR(kErrorProbeChanged);
    return 0;
}

// Does one raw exchange of a one-byte command and a one-byte answer. The caller passes its own
// error code, so the cascade names the read that failed; nothing is received when the send fails.
int KProbeMetaCommunicator::ReadByteAnswer(uint8_t command, uint8_t& answer, uint8_t& status, int code)
{
    if (SendMessageToProbe(1, &command) != 0 || ReceiveMessageFromProbe(1, &answer, status) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

// Reads the number in two exchanges, low byte first. The serial is 0 unless both bytes came from
// the probe, so a caller that needs a real number must check for 0 even after a successful return.
int KProbeMetaCommunicator::GetProbeSerialNumber(uint16_t& serial)
{
    using namespace KProbeCommandSet;
    KLogTimingPoint(kClassNumber, kGetProbeSerialNumberPoint, 0, this);
    serial = 0;
    uint8_t low = 0;
    uint8_t status = 0;
    if (const int result = ReadByteAnswer(kGetSerialNumberLow, low, status, kErrorGetProbeSerialNumber))
        return result;
    if (status == kStatusWirelessNotResponding) {
        // The wireless kit is there and the probe is not: for a known probe that is no failure.
        if (!serialNumberText_.empty()) {
            KReportDismissed(kErrorSerialWirelessNotResponding, kClassNumber, __LINE__, this);
            return 0;
        }
        ResetError();
        return K_ROOT_ERROR(kErrorSerialWirelessNotResponding);
    }
    uint8_t high = 0;
    if (const int result = ReadByteAnswer(kGetSerialNumberHigh, high, status, kErrorGetProbeSerialNumber))
        return result;
    // Unlike for the low byte, the kit's answer here is a failure for a known probe too, as only
    // half of the number was read.
    if (status == kStatusWirelessNotResponding) {
        ResetError();
        return K_ROOT_ERROR(kErrorSerialWirelessNotResponding);
    }
    // For example, low 196 and high 9 give 9 * 256 + 196 = 2500, a Nimbar's number.
    serial = static_cast<uint16_t>(high << 8 | low);
    return 0;
}

// Reads the major, then the minor number; version is written only after both came, so a failure
// leaves the caller's string as it was.
int KProbeMetaCommunicator::GetProbeSoftwareVersion(std::string& version)
{
    using namespace KProbeCommandSet;
    KLogTimingPoint(kClassNumber, kGetProbeSoftwareVersionPoint, 0, this);
    uint8_t numbers[2] = {};
    const uint8_t commands[2] = {kGetSoftwareVersionMajor, kGetSoftwareVersionMinor};
    for (int i = 0; i < 2; ++i) {
        uint8_t status = 0;
        if (const int result = ReadByteAnswer(commands[i], numbers[i], status, kErrorGetProbeSoftwareVersion))
            return result;
        if (status == kStatusWirelessNotResponding) {
            ResetError();
            return K_ROOT_ERROR(kErrorVersionWirelessNotResponding);
        }
    }
    // The bytes are taken as signed and joined without padding: 3 and 12 give "3.12".
    version = std::to_string(static_cast<int8_t>(numbers[0])) + "." + std::to_string(static_cast<int8_t>(numbers[1]));
    return 0;
}

// Sends the command without reading an answer. The reads above ignore its result, since they
// return their own error in either case.
int KProbeMetaCommunicator::ResetError()
{
    KLogTimingPoint(kClassNumber, kResetErrorPoint, 0, this);
    const uint8_t command = KProbeCommandSet::kResetError;
    if (SendMessageToProbe(1, &command) != 0)
        return K_CASCADE_ERROR(kErrorResetError);
    return 0;
}

// Once a probe is identified, the kit's not-responding answer to the low byte still counts as a
// good connection. The serial read is not compared, so this does not tell whether the probe is
// still the same one.
bool KProbeMetaCommunicator::IsProbeConnectionOk()
{
    KLogTimingPoint(kClassNumber, kIsProbeConnectionOkPoint, 0, this);
    uint16_t serial = 0;
    return GetProbeSerialNumber(serial) == 0;
}

// Identifies the probe from scratch. systemInfo_ is filled as the reads succeed, so after a
// failure it may hold a mix of new and earlier values; serialNumberText_, empty until the end,
// shows whether the identification succeeded.
int KProbeMetaCommunicator::SetSystemInfoProbe()
{
    recovery_ = Recovery();
    probeCommunicator_.reset();
    loopBound_.NewProbe();
    // Must be empty before the reads below: with a text set, GetProbeSerialNumber would take the
    // kit's answer for a known probe's and return 0 as a success.
    serialNumberText_.clear();
    KLogTimingPoint(kClassNumber, kSetSystemInfoProbePoint, 0, this);

    systemInfo_.SetSoftwareBuildDate(kSoftwareBuildDate);
    // Gives "3.0.40".
    systemInfo_.SetSoftwareVersion(std::string(kSoftwareVersion) + "." + kSoftwareRevision);
    systemInfo_.SetIPAddress("");
    if (portCode_ == kPortNmb)
        systemInfo_.SetPortNumber(kNmbPortNumber);
    else if (portCode_ == kPortVrx1)
        systemInfo_.SetPortNumber(kVrx1PortNumber);

    std::string version;
    if (GetProbeSoftwareVersion(version) != 0)
        return K_CASCADE_ERROR(kErrorSetSystemInfoProbe);
    systemInfo_.SetProbeSoftwareVersion(version);

    uint16_t serial = 0;
    if (GetProbeSerialNumber(serial) != 0)
        return K_CASCADE_ERROR(kErrorSetSystemInfoProbe);

    // Both ends of each range belong to it, and the ranges adjoin: 1999 is a Brevis, 2000 a
    // Nimbar, while 999 and 4000 are refused as unknown.
    uint16_t probeType = KSystemInfoProbe::kNoProbe;
    if (serial >= kFirstBrevisSerial && serial <= kLastBrevisSerial) {
        probeType = KSystemInfoProbe::kBrevis;
        systemInfo_.SetNumberOfMarkers(kBrevisMarkers);
    } else if (serial >= kFirstNimbarSerial && serial <= kLastNimbarSerial) {
        probeType = KSystemInfoProbe::kNimbar;
        systemInfo_.SetNumberOfMarkers(kNimbarMarkers);
    } else {
        return K_ROOT_ERROR(kErrorUnknownProbeSerial);
    }
    systemInfo_.SetProbeType(probeType);
    systemInfo_.SetMarkerOffset(0);

    // Needs the type and version read above, and must exist before the tip can be read, as the tip
    // read goes through it.
    probeCommunicator_ = std::make_unique<KProbeCommunicator>(this, probeType, version);
    int tip = KProbeCommunicator::kNoTip;
    if (probeCommunicator_->GetProbeTipNumber(tip) != 0) {
        // Only a probe refused as illegal is reported to the user here; other failures of the tip
        // read just cascade.
        if (KErrorHandler::GetInstance()->GetRootErrorCode() == KProbeCommunicator::kErrorIllegalProbe)
            ReportRefusal(probeType, serial, tip);
        return K_CASCADE_ERROR(kErrorSetSystemInfoProbe);
    }
    systemInfo_.SetTipNumber(static_cast<uint16_t>(tip));

    std::string text;
    if (probeType == KSystemInfoProbe::kBrevis) {
        // Only after the tip read is the port checked, so that the refusal can name the tip, and
        // because a Nimbar's tip decides whether its port matters: one with the BrevisQR tip
        // passes on whichever port it is.
        if (portCode_ != kPortVrx1) {
            ReportRefusal(probeType, serial, tip);
            return K_ROOT_ERROR(kErrorBrevisOnWrongPort);
        }
        text = "BRV-" + std::to_string(serial);
    } else if (tip == KProbeCommunicator::kBrevisQrTip) {
        // A Nimbar with the BrevisQR tip is reported as a Brevis; its markers and command set
        // stay a Nimbar's.
        systemInfo_.SetProbeType(KSystemInfoProbe::kBrevis);
        text = "NMB-" + std::to_string(serial);
    } else {
        if (portCode_ != kPortNmb) {
            ReportRefusal(probeType, serial, tip);
            return K_ROOT_ERROR(kErrorNimbarOnWrongPort);
        }
        text = "NMB-" + std::to_string(serial);
    }
    // A success forgets the last refusal, so the same probe refused again later is reported at
    // once.
    refusalReports_.Clear();
    lastRefusal_.clear();
    systemInfo_.SetSerialNumber(text);
    // Set only now, past every refusal: from here on SendAndReceive confirms the probe after a
    // recovery.
    serialNumberText_ = text;
    serialNumber_ = serial;
    return 0;
}

// Builds the user's message. A Nimbar with serial 2500 and tip 3 on port 1 gives "Probe refused: a
// Nimbar (serial number 2500, tip 3) on port 1 (VRX1), which takes a Brevis or a BrevisQR; a
// Nimbar goes on port 0 (NMB)". A BrevisQR gets no closing advice, having no single port of its
// own.
std::string KProbeMetaCommunicator::RefusalLine(uint16_t probeType, uint16_t serial, int tip, int portCode)
{
    const bool brevisQr = probeType == KSystemInfoProbe::kNimbar && tip == KProbeCommunicator::kBrevisQrTip;
    const char* const kind = brevisQr ? "BrevisQR"
                             : probeType == KSystemInfoProbe::kBrevis ? "Brevis"
                             : probeType == KSystemInfoProbe::kNimbar ? "Nimbar"
                                                                      : "probe of an unknown type";
    std::string port;
    switch (portCode) {
    case kPortNmb:
        port = "port 0 (NMB), which takes a Nimbar or a BrevisQR";
        break;
    case kPortVrx1:
        port = "port 1 (VRX1), which takes a Brevis or a BrevisQR";
        break;
    case kPortVrx2:
        port = "port 2 (VRX2), which takes a BrevisQR only";
        break;
    default:
        port = "no port";
        break;
    }
    std::string line = std::string("Probe refused: a ") + kind + " (serial number " + std::to_string(serial)
                       + ", tip " + std::to_string(tip) + ") on " + port;
    if (!brevisQr && probeType == KSystemInfoProbe::kBrevis)
        line += "; a Brevis goes on port 1 (VRX1)";
    else if (!brevisQr && probeType == KSystemInfoProbe::kNimbar)
        line += "; a Nimbar goes on port 0 (NMB)";
    return line;
}

void KProbeMetaCommunicator::Trace(const std::string& text)
{
    // The trace is the diagnosis's, not the command's: one that cannot be written changes
    // nothing of the exchange, but whoever asked for it hears why it stays empty.
    std::string reason;
    if (KAppendFile::Append(kTraceFile, text, reason)) {
        traceReports_.Clear();
        lastTraceFailure_.clear();
        return;
    }
    // A new reason starts the bound afresh, so it is reported without waiting out the bound on the
    // earlier one.
    if (reason != lastTraceFailure_) {
        traceReports_.Clear();
        lastTraceFailure_ = reason;
    }
    uint64_t failures = 0;
    if (traceReports_.Occur(failures))
        std::cerr << "The probe trace " << kTraceFile << " cannot be written: " << reason
                  << KReportBound::Since(failures, "tries") << std::endl;
}

void KProbeMetaCommunicator::ReportRefusal(uint16_t probeType, uint16_t serial, int tip)
{
    // Another probe refused is a refusal of its own, reported at once.
    const std::string line = RefusalLine(probeType, serial, tip, portCode_);
    // The line holds kind, serial number, tip and port, so a change in one of them, such as the
    // same probe moved to another port, counts as a new refusal.
    if (line != lastRefusal_) {
        refusalReports_.Clear();
        lastRefusal_ = line;
    }
    uint64_t tries = 0;
    if (refusalReports_.Occur(tries))
        std::cout << line << KReportBound::Since(tries, "identifications") << std::endl;
}
