/*
 * Carries the base class's probe exchange over a timing board. Configuring and sending turn the
 * current port code into an offset from the first strober-port opcode, and a failure of the timing
 * board comes back under one of this class's own codes, which leaves the cause at the root for
 * FailedForLackOfAnswer to read. ConnectToProbe comes before the other exchanges: it opens the
 * board, judges its firmware and only then sets connected_, on which IsConnectionLost depends. The
 * clocks and the late-answer queries are passed on to the same board, so that the base's recovery
 * and the board's waits agree.
 */
#include "probe/device/KProbeMetaCommunicatorTMB.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/core/KSondrixEnd.h"
#include "probe/core/KSondrixSettings.h"
#include "probe/device/KTimingBoard.h"
#include "probe/device/KTimingBoardCommandSet.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

// The last field is 0 for the codes raised below with K_CASCADE_ERROR, which wrap a failure from
// beneath, and 1 for the two raised with K_ROOT_ERROR, where the failure begins here.
const KErrorRegistrar kErrors[] = {
    {45600, "KProbeMetaCommunicatorTMB::SendMessageToProbe() \n\t Error: (KPROBEMETACOMMUNICATORTMB_SENDMESSAGETOPROBE)", 0},
    {45601, "KProbeMetaCommunicatorTMB::ReceiveMessageFromProbe() \n\t Error: (KPROBEMETACOMMUNICATORTMB_RECEIVEMESSAGEFROMPROBE)", 0},
    {45602, "KProbeMetaCommunicatorTMB::SetSystemInfoProbe() \n\t Error: (KPROBEMETACOMMUNICATORTMB_SETSYSTEMINFOPROBE)", 0},
    {45603, "KProbeMetaCommunicatorTMB::ConfigureProbePort() \n\t Error: (KPROBEMETACOMMUNICATORTMB_CONFIGUREPROBEPORT)", 0},
    {45604, "KProbeMetaCommunicatorTMB::ConnectToProbe() \n\t Error: (KPROBEMETACOMMUNICATORTMB_CONNECTTOPROBE)", 0},
    {45605, "KProbeMetaCommunicatorTMB::DisconnectFromProbe() \n\t Error: (KPROBEMETACOMMUNICATORTMB_DISCONNECTFROMPROBE)", 0},
    {45606, "KProbeMetaCommunicatorTMB::SendMessageToProbe() \n\t Error: The wrong strober port was defined in the startscript (KPROBEMETACOMMUNICATORTMB_SENDMESSAGETOPROBE_WRONGSTROBERPORT)", 1},
    {45607, "KProbeMetaCommunicatorTMB::ConfigureProbePort() \n\t Error: The wrong strober port was defined in the startscript (KPROBEMETACOMMUNICATORTMB_CONFIGUREPROBEPORT_WRONGSTROBERPORT)", 1},
};

enum TimingPoint {
    kConfigureProbePortPoint = 2,
    kConnectToProbePoint = 3,
    kDisconnectFromProbePoint = 4,
    kSetSystemInfoProbePoint = 5,
    kSendMessageToProbePoint = 6,
    kReceiveMessageFromProbePoint = 7,
};

// Register enters these names under the class number and the point's number, so a new point needs
// both its enumerator and a row here.
const struct {
    int point;
    const char* name;
} kTimingPoints[] = {
    {kConfigureProbePortPoint, "ConfigureProbePort()"},
    {kConnectToProbePoint, "ConnectToProbe()"},
    {kDisconnectFromProbePoint, "DisconnectFromProbe()"},
    {kSetSystemInfoProbePoint, "SetSystemInfoProbe()"},
    {kSendMessageToProbePoint, "SendMessageToProbe()"},
    {kReceiveMessageFromProbePoint, "ReceiveMessageFromProbe()"},
};

// The strober port of a port code: its place after the first configuration or send opcode,
// or -1 for a port code without one.
int StroberPortIndex(int portCode)
{
    // The port codes 1, 4 and 5 have gaps, so the place is looked up, not calculated. The callers
    // add it to the opcode for port 1, which needs the opcodes of the three ports to be
    // consecutive: VRX2 gives 2, hence kConfigStroberPort1 + 2.
    switch (portCode) {
    case KProbeMetaCommunicator::kPortNmb:
        return 0;
    case KProbeMetaCommunicator::kPortVrx1:
        return 1;
    case KProbeMetaCommunicator::kPortVrx2:
        return 2;
    default:
        return -1;
    }
}

// The numbers of a version text such as "1.10"; false for anything else.
bool VersionNumbers(const std::string& text, std::vector<unsigned long>& numbers)
{
    // Nine digits reach 999999999 at most, which fits even a 32-bit unsigned long, so std::stoul
    // below cannot throw for range.
    const std::size_t kMostDigits = 9;
    numbers.clear();
    std::size_t start = 0;
    for (;;) {
        // Without a further point, find gives npos and min turns it into the text's end. "1.10"
        // yields "1" with point 1, then "10" with point 4, the size, which ends the loop with {1,
        // 10}.
        const std::size_t point = std::min(text.find('.', start), text.size());
        const std::string part = text.substr(start, point - start);
        // An empty part refuses an empty text, "1..4" and a trailing point as in "1.4.". The
        // numbers read before the refusal stay in the vector, so a caller must not use them after
        // false.
        if (part.empty() || part.size() > kMostDigits
            || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        numbers.push_back(std::stoul(part));
        if (point == text.size())
            return true;
        start = point + 1;
    }
}

}

KProbeMetaCommunicatorTMB::KProbeMetaCommunicatorTMB(const KDiagnosticModeFlag& diagnosticMode)
    : KProbeMetaCommunicator(diagnosticMode), timingBoard_(std::make_unique<KTimingBoard>())
{
    Register();
}

KProbeMetaCommunicatorTMB::KProbeMetaCommunicatorTMB(const KDiagnosticModeFlag& diagnosticMode,
                                                     const std::string& daemonPath)
    : KProbeMetaCommunicator(diagnosticMode), timingBoard_(std::make_unique<KTimingBoard>(daemonPath))
{
    Register();
}

KProbeMetaCommunicatorTMB::~KProbeMetaCommunicatorTMB()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

void KProbeMetaCommunicatorTMB::Register()
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeMetaCommunicatorTMB");
    for (const auto& point : kTimingPoints)
        KLogger::RegisterTimingPointName(kClassNumber, point.point, point.name);
}

bool KProbeMetaCommunicatorTMB::IsOlderVersion(const std::string& version, const std::string& minimum)
{
    std::vector<unsigned long> numbers;
    std::vector<unsigned long> least;
    // A text that cannot be judged on either side gives false, so ConnectToProbe goes on with such
    // a board and does not end the process.
    if (!VersionNumbers(version, numbers) || !VersionNumbers(minimum, least))
        return false;
    // Vectors compare element by element, and a mere prefix counts as less. Without the zeros {1,
    // 4} would be older than {1, 4, 0}; padded, the two are equal.
    const std::size_t length = std::max(numbers.size(), least.size());
    numbers.resize(length, 0);
    least.resize(length, 0);
    return numbers < least;
}

int KProbeMetaCommunicatorTMB::ConfigureProbePort()
{
    KLogTimingPoint(kClassNumber, kConfigureProbePortPoint, 0, this);
    const int port = StroberPortIndex(GetPortCode());
    // Checked before the sum below, since -1 would give the opcode before that of port 1.
    if (port < 0)
        return K_ROOT_ERROR(kErrorConfigureWrongStroberPort);
    const KSondrixSettings& settings = GetSondrixSettings();
    if (timingBoard_->ConfigStroberPort(static_cast<uint16_t>(KTimingBoardCommandSet::kConfigStroberPort1 + port),
                                        settings.GetBaudRate(), settings.GetWordLength(), settings.GetStopBits(),
                                        settings.GetParity())
        != 0)
        return K_CASCADE_ERROR(kErrorConfigureProbePort);
    return 0;
}

int KProbeMetaCommunicatorTMB::ConnectToProbe()
{
    KLogTimingPoint(kClassNumber, kConnectToProbePoint, 0, this);
    const char* const connecting = "T850Probe - connecting to timingboard...";
    // Written before the try, so that a try that hangs shows, but only where a failure would be
    // reported.
    const bool announced = connectReports_.IsDue();
    if (announced)
        std::cout << connecting << std::flush;
    if (timingBoard_->ConnectToPeer() != 0) {
        uint64_t tries = 0;
        // Occur decides whether this failure is written and fills in the count of tries that the
        // line reports.
        if (connectReports_.Occur(tries))
            std::cout << " failed! " << KSondrixEnd::RootErrorText() << KReportBound::Since(tries, "tries") << std::endl;
        return K_CASCADE_ERROR(kErrorConnectToProbe);
    }
    connectReports_.Clear();
    // Success is written every time; where the opening words were held back above, they are added
    // here so that the line is whole.
    std::cout << (announced ? "" : connecting) << " OK" << std::endl;

    // The probe exchange needs the strober-port commands of these firmware versions.
    const KSystemInfoTimingBoard* board = timingBoard_->GetSystemInfo();
    // One version that is too old is enough: core 1.10 with extension 1.7 is refused, because 7 is
    // less than 8.
    if (IsOlderVersion(board->GetCoreCodeVersion(), kMinimumCoreCodeVersion)
        || IsOlderVersion(board->GetExtensionCodeVersion(), kMinimumExtensionCodeVersion)) {
        std::cout << "TimingBoard software too old" << std::endl;
        KSondrixEnd::Write(1, "the timing board's software is too old: core " + board->GetCoreCodeVersion()
                                  + ", extension " + board->GetExtensionCodeVersion() + "; Sondrix needs core "
                                  + kMinimumCoreCodeVersion + " and extension " + kMinimumExtensionCodeVersion
                                  + " or later");
        // std::exit does not unwind the stack, so no caller sees an error code and the destructors
        // of automatic objects do not run.
        std::exit(1);
    }
    connected_ = true;
    return 0;
}

int KProbeMetaCommunicatorTMB::DisconnectFromProbe()
{
    KLogTimingPoint(kClassNumber, kDisconnectFromProbePoint, 0, this);
    // Cleared before the attempt, so even a failed disconnection leaves the object unconnected and
    // IsConnectionLost false.
    connected_ = false;
    if (timingBoard_->DisconnectFromPeer() != 0)
        return K_CASCADE_ERROR(kErrorDisconnectFromProbe);
    return 0;
}

bool KProbeMetaCommunicatorTMB::IsConnectionLost() const
{
    return connected_ && timingBoard_->IsConnectionLost();
}

int KProbeMetaCommunicatorTMB::SetSystemInfoProbe()
{
    if (KProbeMetaCommunicator::SetSystemInfoProbe() != 0)
        return K_CASCADE_ERROR(kErrorSetSystemInfoProbe);
    // Copied only after the base has identified the probe; a failed identification returns before
    // this step.
    GetSystemInfoProbe()->SetSystemInfoTimingBoard(*timingBoard_->GetSystemInfo());
    return 0;
}

int KProbeMetaCommunicatorTMB::SendMessageToProbe(uint16_t count, const uint8_t* bytes)
{
    const int port = StroberPortIndex(GetPortCode());
    if (port < 0)
        return K_ROOT_ERROR(kErrorSendWrongStroberPort);
    if (timingBoard_->SendToStroberPort(static_cast<uint16_t>(KTimingBoardCommandSet::kSendToStroberPort1 + port), count,
                                        bytes)
        != 0)
        return K_CASCADE_ERROR(kErrorSendMessageToProbe);
    return 0;
}

void KProbeMetaCommunicatorTMB::SetReportClock(const KClock& clock)
{
    KProbeMetaCommunicator::SetReportClock(clock);
    connectReports_.SetClock(clock);
}

void KProbeMetaCommunicatorTMB::SetProbeAnswerClock(const KClock& clock)
{
    // Both need the same clock: the base measures by it when to give a recovery up, the timing
    // board how long to wait for each answer.
    KProbeMetaCommunicator::SetProbeAnswerClock(clock);
    timingBoard_->SetStroberAnswerClock(clock);
}

uint64_t KProbeMetaCommunicatorTMB::GetOwedAnswer() const
{
    return timingBoard_->GetOwedAnswer();
}

bool KProbeMetaCommunicatorTMB::CameLate(uint64_t owed, uint8_t& status) const
{
    return timingBoard_->CameLate(owed, status);
}

bool KProbeMetaCommunicatorTMB::FailedForLackOfAnswer() const
{
    // The root is compared because the failure arrives wrapped: a silent probe gives 45601 on top
    // and kErrorStroberNothingReceived beneath. A wrong port code has the root 45606 and gives
    // false, as waiting cannot mend it.
    const int root = KErrorHandler::GetInstance()->GetRootErrorCode();
    return root == KNetObjectRS232LinuxSerif::kErrorSendNoAnswer || root == KNetObjectRS232LinuxSerif::kErrorReceiveNoAnswer
           || root == KTimingBoard::kErrorStroberNothingReceived;
}

void KProbeMetaCommunicatorTMB::SetTimingBoardClocks(const KClock& daemon, const KClock& answers)
{
    // These two clocks are apart from the one for the probe's own answers, which
    // SetProbeAnswerClock sets.
    timingBoard_->SetDaemonClock(daemon);
    timingBoard_->SetAnswerClock(answers);
}

int KProbeMetaCommunicatorTMB::ReceiveMessageFromProbe(uint16_t count, uint8_t* answer, uint8_t& status)
{
    // Zeroed first to keep the base's rule that the status is 0 when none came, even if the board
    // fails before writing it.
    status = 0;
    // No port is named here, unlike in sending. The answer time is read at each call, so a changed
    // one holds from the next receive.
    if (timingBoard_->ReceiveFromStroberPort(count, answer, GetProbeAnswerMilliseconds(), status) != 0)
        return K_CASCADE_ERROR(kErrorReceiveMessageFromProbe);
    return 0;
}
