/*
 * Carries out the probe's commands: an operation builds its command bytes, sends them through
 * Exchange and converts the answer by way of a message reader. For most commands Exchange also
 * passes the status byte to HandleProbeAlarm, which stores an alarm and sets or clears
 * wirelessNotResponding_. The operations that read the tip, the buttons or a temperature look at
 * that flag straight after their exchange, because the answer bytes are then not the probe's.
 * GetBrokenLed and GetLedStatus serve HandleProbeAlarm itself and leave their own status
 * undecoded, which keeps the two levels from calling each other without end.
 */
#include "probe/device/KProbeCommunicator.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KMessageReader.h"
#include "probe/core/KSystemInfoProbe.h"
#include "probe/device/KProbeAnswer.h"
#include "probe/device/KProbeCommandSet.h"
#include "probe/device/KProbeMetaCommunicator.h"

#include <vector>

namespace {

const KErrorRegistrar kErrors[] = {
    {45104, "KProbeCommunicator::ActivateAcquisitionLed() \n\t Error: (KPROBECOMMUNICATOR_ACTIVATEACQUISITIONLED)", 0},
    {45105, "KProbeCommunicator::ActivateExteriorbuttonLed() \n\t Error: (KPROBECOMMUNICATOR_ACITVATEEXTERIORBUTTONLED)", 0},
    {45106, "KProbeCommunicator::ResetError() \n\t Error: (KPROBECOMMUNICATOR_RESETERROR)", 0},
    {45107, "KProbeCommunicator::SendBeep() \n\t Error: (KPROBECOMMUNICATOR_SENDBEEP)", 0},
    {45108, "KProbeCommunicator::ActivateBeeper() \n\t Error: (KPROBECOMMUNICATOR_ACTIVATEBEEPER)", 0},
    {45109, "KProbeCommunicator::SetFrequency() \n\t Error: (KPROBECOMMUNICATOR_SETFREQUENCY)", 0},
    {45110, "KProbeCommunicator::SetVolume() \n\t Error: (KPROBECOMMUNICATOR_SETVOLUME)", 0},
    {45111, "KProbeCommunicator::GetButtonStates() \n\t Error: (KPROBECOMMUNICATOR_GETBUTTONSTATES)", 0},
    {45112, "KProbeCommunicator::GetTemperature() \n\t Error: (KPROBECOMMUNICATOR_GETTEMPERATURE)", 0},
    {45113, "KProbeCommunicator::SetThreeColouredFeedbackLed() \n\t Error: (KPROBECOMMUNICATOR_SETTHREECOLOUREDFEEDBACKLED)", 0},
    {45120, "KProbeCommunicator::GetProbeTipNumber() \n\t Error: (KPROBECOMMUNICATOR_GETPROBETIPNUMBER)", 0},
    {45121, "KProbeCommunicator::GetBrokenLed() \n\t Error: (KPROBECOMMUNICATOR_GETBROKENLED)", 0},
    {45122, "KProbeCommunicator::GetLedStatus() \n\t Error: (KPROBECOMMUNICATOR_GETLEDSTATUS)", 0},
    {45123, "KProbeCommunicator::HandleProbeAlarm() \n\t Error: (KPROBECOMMUNICATOR_HANDLEPROBEALARM)", 0},
    {45124, "KProbeCommunicator::GetProbeTipNumber() \n\t Error: There is a Nimbar connected to the VRX1-port without tipnumber 11 (BrevisQR) (KPROBECOMMUNICATOR_GETPROBETIPNUMBER_ILLEGALPROBE)", 1},
    {45125, "KProbeCommunicator::HandleProbeAlarm() \n\t Error: The wireless connection is not responding (KPROBECOMMUNICATOR_HANDLEPROBEALARM_WIRELESSNOTRESPONDING)", 1},
};

// The values run from 1 without gaps, in the order of kTimingPointNames. A new point needs its
// name at the same place there.
enum TimingPoint {
    kGetProbeTipNumberPoint = 1,
    kActivateAcquisitionLedPoint,
    kActivateExteriorButtonLedPoint,
    kSendBeepPoint,
    kActivateBeeperPoint,
    kSetBeeperFrequencyPoint,
    kSetBeeperVolumePoint,
    kGetButtonStatesPoint,
    kGetTemperaturePoint,
    kSetThreeColouredFeedbackLedPoint,
    kGetBrokenLedPoint,
    kGetLedStatusPoint,
    kResetErrorPoint,
};

// Register numbers these by position, so a name out of order would label another operation's
// timings.
const char* const kTimingPointNames[] = {
    "GetProbeTipNumber()",     "ActivateAcquisitionLed()", "ActivateExteriorButtonLed()",
    "SendBeep()",              "ActivateBeeper()",         "SetBeeperFrequency()",
    "SetBeeperVolume()",       "GetButtonStates()",        "GetTemperature()",
    "SetThreeColouredFeedbackLed()", "GetBrokenLed()",     "GetLedStatus()",
    "ResetError()",
};

// A Nimbar's beeper takes a divider of this clock; a Brevis's the frequency in tens of hertz.
const int kNimbarBeeperClock = 21685;
const int kBrevisBeeperUnit = 10;
const int kBeepDurationUnit = 100;

// The lowest software versions that report their broken LEDs: a Nimbar from 2.9 on, a Brevis
// from 1.43 on.
bool NimbarReportsBrokenLed(bool known, int major, int minor)
{
    // A version that could not be parsed counts as too old. 2.9 and 3.0 pass, 2.8 does not.
    return known && (major > 2 || (major == 2 && minor >= 9));
}

bool BrevisReportsLedStatus(bool known, int major, int minor)
{
    return known && (major >= 2 || (major == 1 && minor >= 43));
}

// What a Nimbar has, what a Brevis has, and none for any other type.
int ForProbeType(uint16_t type, int nimbar, int brevis)
{
    return type == KSystemInfoProbe::kNimbar ? nimbar : type == KSystemInfoProbe::kBrevis ? brevis : 0;
}

// Keeps the low eight bits, so a value past 255 wraps: 300 becomes 44. The conversion to unsigned
// gives a negative value a defined bit pattern before the mask.
uint8_t Low(int value)
{
    return static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFF);
}

}

KProbeCommunicator::KProbeCommunicator(KProbeMetaCommunicator* metaCommunicator, uint16_t probeType,
                                       const std::string& probeSoftwareVersion)
    : KProbeCommunicatorLink(metaCommunicator, probeType, probeSoftwareVersion)
{
    Register();
}

KProbeCommunicator::~KProbeCommunicator()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

void KProbeCommunicator::Register()
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeCommunicator");
    // Starts at the first enumerator and counts up with the names, which ties each name to its
    // timing point.
    int point = kGetProbeTipNumberPoint;
    for (const char* name : kTimingPointNames)
        KLogger::RegisterTimingPointName(kClassNumber, point++, name);
}

int KProbeCommunicator::GetNumberOfTemperatureSensors() const
{
    return ForProbeType(probeType_, 4, 1);
}

// KProbeButtons creates its button objects from this count, so a type that is neither Nimbar nor
// Brevis gets none.
int KProbeCommunicator::GetNumberOfButtons() const
{
    return ForProbeType(probeType_, 5, 2);
}

// The answer buffer must hold count bytes. An alarm status does not make the command fail; only a
// failed transfer or a failed query for the broken LEDs does. Without decodeStatus the status is
// dropped and wirelessNotResponding_ keeps the value of the last decoded exchange.
int KProbeCommunicator::Exchange(std::initializer_list<uint8_t> command, uint8_t* answer, uint16_t count,
                                 bool decodeStatus, int code)
{
    uint8_t status = 0;
    if (metaCommunicator_->SendAndReceive(static_cast<uint16_t>(command.size()), command.begin(), count, answer,
                                          status)
        != 0)
        return K_CASCADE_ERROR(code);
    if (decodeStatus && HandleProbeAlarm(status) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

int KProbeCommunicator::GetProbeTipNumber(int& tip)
{
    using namespace KProbeCommandSet;
    KLogTimingPoint(kClassNumber, kGetProbeTipNumberPoint, 0, this);
    uint8_t answer[1] = {};
    if (const int result = Exchange({kGetTipNumber}, answer, sizeof answer, true, kErrorGetProbeTipNumber))
        return result;

    int candidate = kNoTip;
    // kNoTip stands both for no tip read yet and for a probe read without one, so both end in the
    // root error here. A kept tip goes through the same port rules below as a fresh one.
    if (wirelessNotResponding_) {
        // The answer came from the wireless kit, not from the probe. The tree starts here, so
        // that its root tells the probe side that only the wireless link is down.
        if (lastTipNumber_ == kNoTip)
            return K_ROOT_ERROR(kErrorWirelessNotResponding);
        candidate = lastTipNumber_;
    } else {
        KMessageReader reader(answer, sizeof answer);
        if (!KProbeAnswer::ReadTipNumber(reader, candidate))
            return K_CASCADE_ERROR(kErrorGetProbeTipNumber);
    }

    const bool nimbar = probeType_ == KSystemInfoProbe::kNimbar;
    const int port = metaCommunicator_->GetPortCode();
    if (candidate == kBrevisQrTip && nimbar && port == KProbeMetaCommunicator::kPortNmb)
        candidate = kNoTip;
    // Done before the VRX1 check, so a Nimbar there that answers 0 is refused with tip 12 given to
    // the caller, not 0.
    if (candidate == 0)
        candidate = kNoTip;
    if (nimbar && port == KProbeMetaCommunicator::kPortVrx1 && candidate != kBrevisQrTip) {
        // The tip that was read, for the line that names the probe the port refuses.
        tip = candidate;
        return K_ROOT_ERROR(kErrorIllegalProbe);
    }
    // Kept only after the port check, so a refused tip does not become the one that stands in
    // while the wireless link is down.
    lastTipNumber_ = candidate;
    tip = candidate;
    return 0;
}

int KProbeCommunicator::ActivateAcquisitionLed(bool on)
{
    using namespace KProbeCommandSet;
    KLogTimingPoint(kClassNumber, kActivateAcquisitionLedPoint, 0, this);
    return Exchange({on ? kAcquisitionLedOn : kAcquisitionLedOff}, nullptr, 0, true, kErrorActivateAcquisitionLed);
}

int KProbeCommunicator::ActivateExteriorButtonLed(bool on)
{
    using namespace KProbeCommandSet;
    KLogTimingPoint(kClassNumber, kActivateExteriorButtonLedPoint, 0, this);
    return Exchange({on ? kExteriorButtonLedOn : kExteriorButtonLedOff}, nullptr, 0, true,
                    kErrorActivateExteriorButtonLed);
}

// The status is not decoded: a reset stores no alarm and leaves the wireless flag as it was.
int KProbeCommunicator::ResetError()
{
    KLogTimingPoint(kClassNumber, kResetErrorPoint, 0, this);
    return Exchange({KProbeCommandSet::kResetError}, nullptr, 0, false, kErrorResetError);
}

// Three beeps of 200 ms give 2 in the high half and 3 in the low, 0x23. The division drops the
// rest, so 250 ms is sent as 200. A count of 16 would reach into the duration's bits, and a
// duration of 1600 would fall out of the byte, hence the limits on both.
int KProbeCommunicator::SendBeep(int count, int duration)
{
    KLogTimingPoint(kClassNumber, kSendBeepPoint, 0, this);
    // The duration of one beep in the high four bits, the number of beeps in the low four.
    const unsigned beep = static_cast<unsigned>(duration / kBeepDurationUnit) << 4 | static_cast<unsigned>(count);
    return Exchange({KProbeCommandSet::kBeep, static_cast<uint8_t>(beep)}, nullptr, 0, true, kErrorSendBeep);
}

int KProbeCommunicator::ActivateBeeper(bool on)
{
    using namespace KProbeCommandSet;
    KLogTimingPoint(kClassNumber, kActivateBeeperPoint, 0, this);
    return Exchange({on ? kBeeperOn : kBeeperOff}, nullptr, 0, true, kErrorActivateBeeper);
}

int KProbeCommunicator::SetBeeperFrequency(int frequency)
{
    KLogTimingPoint(kClassNumber, kSetBeeperFrequencyPoint, 0, this);
    // For 2000 a Nimbar gets 21685 / 2000 - 1 = 9 and a Brevis 2000 / 10 = 200. The Nimbar value
    // falls as the frequency rises. Frequency 0 is sent as 0, which also avoids dividing by it.
    int value = 0;
    if (probeType_ == KSystemInfoProbe::kNimbar)
        value = frequency == 0 ? 0 : kNimbarBeeperClock / frequency - 1;
    else
        value = frequency / kBrevisBeeperUnit;
    return Exchange({KProbeCommandSet::kSetBeeperFrequency, Low(value)}, nullptr, 0, true, kErrorSetBeeperFrequency);
}

int KProbeCommunicator::SetBeeperVolume(int level)
{
    KLogTimingPoint(kClassNumber, kSetBeeperVolumePoint, 0, this);
    // The level comes unchecked from the PC's settings; a level without a command sends nothing.
    if (!IsBeeperVolume(level))
        return K_ROOT_ERROR(kErrorSetBeeperVolume);
    // The volume commands are consecutive, so level 2 is sent as 43 + 2 = 45.
    return Exchange({Low(KProbeCommandSet::kBeeperVolume0 + level)}, nullptr, 0, true, kErrorSetBeeperVolume);
}

int KProbeCommunicator::GetButtonStates(uint8_t& states)
{
    KLogTimingPoint(kClassNumber, kGetButtonStatesPoint, 0, this);
    uint8_t answer[1] = {};
    if (const int result = Exchange({KProbeCommandSet::kGetButtonStates}, answer, sizeof answer, true,
                                    kErrorGetButtonStates))
        return result;
    // The wireless kit's zero byte would read as every button released.
    if (wirelessNotResponding_) {
        // Returned as a success, with a value that KProbeButtons::Go recognises and skips, so a
        // lost link produces no button events.
        states = KProbeAnswer::kNoButtonReading;
        return 0;
    }
    KMessageReader reader(answer, sizeof answer);
    uint8_t value = 0;
    if (!reader.ReadU8(value))
        return K_CASCADE_ERROR(kErrorGetButtonStates);
    // Written only once the byte was read; on a failure the caller's value stays as it was.
    states = value;
    return 0;
}

int KProbeCommunicator::GetTemperature(int sensor, double& temperature)
{
    KLogTimingPoint(kClassNumber, kGetTemperaturePoint, 0, this);
    // Another sensor number would make another command.
    if (sensor < 0 || sensor >= kTemperatureSensorCommands)
        return K_ROOT_ERROR(kErrorGetTemperature);
    uint8_t answer[2] = {};
    // The commands are consecutive: sensor 3 is sent as 26 + 3 = 29. The range check above goes by
    // the number of commands, not by the sensor count of the probe type.
    if (const int result = Exchange({Low(KProbeCommandSet::kGetTemperatureSensor0 + sensor)}, answer, sizeof answer,
                                    true, kErrorGetTemperature))
        return result;
    // The wireless kit's zero bytes would read as 0 degrees.
    if (wirelessNotResponding_) {
        // The command succeeds with the marker for no value; the exchange has already stored the
        // alarm that tells of the lost link.
        temperature = KProbeAnswer::kNoTemperature;
        return 0;
    }
    KMessageReader reader(answer, sizeof answer);
    double value = 0.0;
    if (!KProbeAnswer::ReadTemperature(reader, value))
        return K_CASCADE_ERROR(kErrorGetTemperature);
    temperature = value;
    return 0;
}

int KProbeCommunicator::SetThreeColouredFeedbackLed(int colourCode)
{
    using namespace KProbeCommandSet;
    KLogTimingPoint(kClassNumber, kSetThreeColouredFeedbackLedPoint, 0, this);
    // The colour code is the index, so the order of the entries is fixed by the codes: 0 orange, 1
    // red, 2 green, 3 off. An entry is one byte, which lets sizeof serve as the count below.
    static const uint8_t kCommands[] = {kThreeColouredLedOrange, kThreeColouredLedRed, kThreeColouredLedGreen,
                                       kThreeColouredLedOff};
    if (colourCode < 0 || colourCode >= static_cast<int>(sizeof kCommands))
        return K_ROOT_ERROR(kErrorSetThreeColouredFeedbackLed);
    return Exchange({kCommands[colourCode]}, nullptr, 0, true, kErrorSetThreeColouredFeedbackLed);
}

int KProbeCommunicator::GetBrokenLed(int& led)
{
    KLogTimingPoint(kClassNumber, kGetBrokenLedPoint, 0, this);
    uint8_t answer[1] = {};
    // HandleProbeAlarm calls this while it handles "led current low". Were the status decoded
    // here, the same condition in this answer would ask for the LED again, and again after that.
    if (const int result = Exchange({KProbeCommandSet::kGetBrokenLed}, answer, sizeof answer, false, kErrorGetBrokenLed))
        return result;
    KMessageReader reader(answer, sizeof answer);
    int value = 0;
    if (!KProbeAnswer::ReadBrokenLed(reader, value))
        return K_CASCADE_ERROR(kErrorGetBrokenLed);
    led = value;
    return 0;
}

// Called from HandleProbeAlarm for a Brevis, and like GetBrokenLed it must leave its status
// undecoded.
int KProbeCommunicator::GetLedStatus(std::array<uint8_t, 3>& status)
{
    KLogTimingPoint(kClassNumber, kGetLedStatusPoint, 0, this);
    std::array<uint8_t, 3> answer {};
    if (const int result = Exchange({KProbeCommandSet::kGetLedStatus}, answer.data(), static_cast<uint16_t>(answer.size()),
                                    false, kErrorGetLedStatus))
        return result;
    KMessageReader reader(answer.data(), answer.size());
    if (!KProbeAnswer::ReadLedStatus(reader, status))
        return K_CASCADE_ERROR(kErrorGetLedStatus);
    return 0;
}

int KProbeCommunicator::HandleProbeAlarm(uint8_t status)
{
    using namespace KProbeCommandSet;
    // Cleared before any return, so that after each decoded exchange the flag tells of that
    // exchange alone and a link that is back ends the special handling at once.
    wirelessNotResponding_ = false;
    if (status == kStatusNone)
        return 0;

    // Stays empty for statuses other than "led current low", and for a Brevis too old to report
    // its LEDs; the alarm is then stored without LED numbers.
    std::vector<std::string> brokenLeds;
    if (status == kStatusLedCurrentLow) {
        int major = 0;
        int minor = 0;
        const bool known = KProbeAnswer::ParseVersion(probeSoftwareVersion_, major, minor);
        // Types other than Nimbar take the second branch, with the Brevis version limit. An old
        // Nimbar still gets an entry, "NA", where an old Brevis gets none.
        if (probeType_ == KSystemInfoProbe::kNimbar) {
            if (!NimbarReportsBrokenLed(known, major, minor)) {
                brokenLeds.push_back("NA");
            } else {
                int led = 0;
                // This is a second exchange inside the first, with a buffer of its own. If it
                // fails, the command whose status is being decoded fails too, although its own
                // answer arrived, and no alarm is stored.
                if (GetBrokenLed(led) != 0)
                    return K_CASCADE_ERROR(kErrorHandleProbeAlarm);
                brokenLeds.push_back(std::to_string(led));
            }
        } else if (BrevisReportsLedStatus(known, major, minor)) {
            std::array<uint8_t, 3> ledStatus {};
            if (GetLedStatus(ledStatus) != 0)
                return K_CASCADE_ERROR(kErrorHandleProbeAlarm);
            // A probe that names no broken LED has nothing to report.
            if (!KProbeAnswer::AnyLedBroken(ledStatus))
                return 0;
            // The bit field can name several LEDs, so one alarm may list more than one, where a
            // Nimbar gives a single number.
            for (const int led : KProbeAnswer::BrokenLeds(ledStatus))
                brokenLeds.push_back(std::to_string(led));
        }
    }
    if (status == kStatusWirelessNotResponding)
        wirelessNotResponding_ = true;
    // Reached for unknown status values as well, so these are stored as alarms too. The status
    // goes into the document together with the probe's serial number, and the 0 returned lets the
    // command go on to use its answer.
    pendingAlarms_.insert(
        KProbeAnswer::AlarmDocument(metaCommunicator_->GetProbeSerialNumberText(), status, brokenLeds));
    return 0;
}
