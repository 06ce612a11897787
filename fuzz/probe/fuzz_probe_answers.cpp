// The probe's answers on the way the probe process takes them: a stand-in transport hands
// the command set and the identification the input's bytes as the probe's answer bytes and
// status bytes, and the operations the input picks decode them.
//
// Promised: a failed operation sets no output value (but a Nimbar refused at VRX1 gives the
// tip it read, to name the probe); a temperature is 10000.0 or a degree
// from -128 to below 128; a tip is 1 to 25, and on a Nimbar at VRX1 only 11; every pending
// alarm is a document "Alarm" with the serial-number text (if any), one "Condition" and at most 19
// "BrokenLed" elements; an identification either names the probe by its kind or leaves the
// serial-number text empty.
//
// Input: a byte choosing the probe type, the port and the software version; then one byte per
// operation, each followed by what the probe answers (answer bytes, then the status byte).
// Where the input has ended the probe stays silent.

#include "fuzz_support.h"
#include "archive/KXmlDocument.h"
#include "error/KErrorReport.h"
#include "probe/core/KSystemInfoProbe.h"
#include "probe/device/KProbeCommunicator.h"
#include "probe/device/KProbeMetaCommunicator.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The probe's side of each exchange: bytes from the input, and nothing once it has ended.
class StandInTransport : public KProbeMetaCommunicator {
public:
    StandInTransport(const uint8_t* data, std::size_t size)
        : KProbeMetaCommunicator(KDiagnosticModeFlag()), at_(data), end_(data + size)
    {
    }

    int ConfigureProbePort() override { return 0; }
    int ConnectToProbe() override { return 0; }
    int DisconnectFromProbe() override { return 0; }
    int SendMessageToProbe(uint16_t, const uint8_t*) override { return 0; }

    int ReceiveMessageFromProbe(uint16_t count, uint8_t* answer, uint8_t& status) override
    {
        status = 0;
        if (static_cast<std::size_t>(end_ - at_) < count + 1u)
            return KReportRoot(kSilent, __LINE__, this);
        std::memcpy(answer, at_, count);
        status = at_[count];
        at_ += count + 1;
        return 0;
    }

    bool Next(uint8_t& byte)
    {
        if (at_ == end_)
            return false;
        byte = *at_++;
        return true;
    }

protected:
    // The input's end is for good: nothing comes of trying again.
    bool FailedForLackOfAnswer() const override { return false; }

private:
    // Stands for the timing board's "nothing received".
    static constexpr int kSilent = 12347;
    const uint8_t* at_;
    const uint8_t* end_;
};

void CheckAlarm(const std::string& text, const std::string& serial)
{
    KXmlDocument document;
    fuzz::Check(document.SetDoc(text), "an alarm is a document");
    fuzz::Check(document.FindElem("Alarm"), "an alarm's root is Alarm");
    // Alarms raised during the identification name no probe yet.
    fuzz::Check(document.FindChildElem("ProbeSerialNumber")
                    && (document.GetChildData().empty() || document.GetChildData() == serial),
                "an alarm names the probe's serial-number text");
    fuzz::Check(document.FindChildElem("Condition") && !document.GetChildData().empty(), "an alarm has its condition");
    int leds = 0;
    while (document.FindChildElem("BrokenLed"))
        ++leds;
    fuzz::Check(leds <= 19, "an alarm names at most 19 broken LEDs");
}

void RunOperation(uint8_t choice, KProbeCommunicator& probe, int portCode, uint16_t probeType)
{
    switch (choice % 12) {
    case 0: {
        double temperature = -1000.0;
        if (probe.GetTemperature(choice / 12 % 4, temperature) == 0)
            fuzz::Check(temperature == 10000.0 || (temperature >= -128.0 && temperature < 128.0),
                        "a temperature is a degree or no value");
        else
            fuzz::Check(temperature == -1000.0, "a failed temperature sets nothing");
        break;
    }
    case 1: {
        int tip = -1;
        if (probe.GetProbeTipNumber(tip) == 0) {
            fuzz::Check(tip >= 1 && tip <= 25, "a tip is 1 to 25");
            if (probeType == KSystemInfoProbe::kNimbar && portCode == KProbeMetaCommunicator::kPortVrx1)
                fuzz::Check(tip == 11, "a Nimbar at VRX1 carries tip 11");
        } else if (KErrorHandler::GetInstance()->GetRootErrorCode() == KProbeCommunicator::kErrorIllegalProbe) {
            // The refused probe is named with the tip it carries.
            fuzz::Check(tip >= 1 && tip <= 25 && tip != 11, "a Nimbar refused at VRX1 gives the tip it read");
        } else {
            fuzz::Check(tip == -1, "a failed tip sets nothing");
        }
        break;
    }
    case 2: {
        uint8_t buttons = 0xA5;
        const uint8_t before = buttons;
        if (probe.GetButtonStates(buttons) != 0)
            fuzz::Check(buttons == before, "failed buttons set nothing");
        break;
    }
    case 3: {
        int led = 1000;
        if (probe.GetBrokenLed(led) == 0)
            fuzz::Check(led <= 9 && led >= 10 - 255, "a broken LED is 10 less the answer");
        else
            fuzz::Check(led == 1000, "a failed broken LED sets nothing");
        break;
    }
    case 4: {
        std::array<uint8_t, 3> status {};
        probe.GetLedStatus(status);
        break;
    }
    case 5:
        probe.ActivateAcquisitionLed(choice & 0x10);
        break;
    case 6:
        probe.SendBeep(choice / 12 % 16, 100);
        break;
    case 7:
        probe.SetBeeperFrequency(choice * 10);
        break;
    case 8:
        probe.SetThreeColouredFeedbackLed(choice / 12 % 4);
        break;
    case 9:
        probe.ResetError();
        break;
    case 10:
        probe.HandleProbeAlarm(static_cast<uint8_t>(choice / 12 * 16));
        break;
    default:
        probe.ClearPendingAlarms();
        break;
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::ClearErrors();
    if (size < 1)
        return 0;
    static const int kPorts[] = {KProbeMetaCommunicator::kPortNmb, KProbeMetaCommunicator::kPortVrx1,
                                 KProbeMetaCommunicator::kPortVrx2};
    static const char* const kVersions[] = {"2.8", "2.9", "1.42", "1.43"};
    const uint8_t setup = data[0];
    const uint16_t probeType = setup & 1 ? KSystemInfoProbe::kBrevis : KSystemInfoProbe::kNimbar;
    const int portCode = kPorts[(setup >> 1) % 3];
    const std::string version = kVersions[(setup >> 3) % 4];

    StandInTransport transport(data + 1, size - 1);
    transport.SetPortCode(portCode);

    // The first operation may be the identification, which makes a command set of its own.
    KProbeCommunicator* probe = nullptr;
    KProbeCommunicator own(&transport, probeType, version);
    if (setup & 0x20) {
        const int result = transport.SetSystemInfoProbe();
        const std::string serial = transport.GetProbeSerialNumberText();
        if (result == 0)
            fuzz::Check(serial.compare(0, 4, "BRV-") == 0 || serial.compare(0, 4, "NMB-") == 0,
                        "an identified probe is named by its kind");
        else
            fuzz::Check(serial.empty(), "a failed identification names no probe");
        probe = transport.GetProbeCommunicator();
    }
    if (probe == nullptr)
        probe = &own;
    // The identification's command set has the type of the serial number's range.
    const uint16_t commandSetType = probe->GetNumberOfButtons() == 5 ? KSystemInfoProbe::kNimbar : KSystemInfoProbe::kBrevis;

    uint8_t choice = 0;
    while (transport.Next(choice)) {
        RunOperation(choice, *probe, portCode, commandSetType);
        for (const std::string& alarm : probe->GetPendingAlarms())
            CheckAlarm(alarm, transport.GetProbeSerialNumberText());
    }
    return 0;
}
