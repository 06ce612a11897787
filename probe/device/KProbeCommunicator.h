#ifndef KPROBECOMMUNICATOR_H
#define KPROBECOMMUNICATOR_H

#include "probe/device/KProbeCommunicatorLink.h"

#include <initializer_list>

// The probe's command set on top of the meta communicator's exchange: one operation per
// command, the conversion of its answer, and for most commands the decoding of the status
// byte into an alarm document (HandleProbeAlarm), which the command still succeeds with.
//
// The meta communicator creates one at each identification of the probe, with the probe type
// and software version it has just read, and owns it.
class KProbeCommunicator : public KProbeCommunicatorLink {
public:
    static constexpr int kClassNumber = 451;

    static constexpr int kErrorActivateAcquisitionLed = 45104;
    static constexpr int kErrorActivateExteriorButtonLed = 45105;
    static constexpr int kErrorResetError = 45106;
    static constexpr int kErrorSendBeep = 45107;
    static constexpr int kErrorActivateBeeper = 45108;
    static constexpr int kErrorSetBeeperFrequency = 45109;
    static constexpr int kErrorSetBeeperVolume = 45110;
    static constexpr int kErrorGetButtonStates = 45111;
    static constexpr int kErrorGetTemperature = 45112;
    static constexpr int kErrorSetThreeColouredFeedbackLed = 45113;
    static constexpr int kErrorGetProbeTipNumber = 45120;
    static constexpr int kErrorGetBrokenLed = 45121;
    static constexpr int kErrorGetLedStatus = 45122;
    static constexpr int kErrorHandleProbeAlarm = 45123;
    static constexpr int kErrorIllegalProbe = 45124;
    static constexpr int kErrorWirelessNotResponding = 45125;

    // The tip number while no tip is known, and the tip that marks a BrevisQR.
    static constexpr int kNoTip = 12;
    static constexpr int kBrevisQrTip = 11;

    // Temperature sensors from 0 to this number - 1 have a command.
    static constexpr int kTemperatureSensorCommands = 4;

    KProbeCommunicator(KProbeMetaCommunicator* metaCommunicator, uint16_t probeType,
                       const std::string& probeSoftwareVersion);
    ~KProbeCommunicator() override;

    // 4 and 5 for a Nimbar, 1 and 2 for a Brevis, 0 for any other type.
    int GetNumberOfTemperatureSensors() const override;
    int GetNumberOfButtons() const override;

    // The tip the probe reports, with its rules: 0 and (for a Nimbar on the NMB port) 11 mean
    // no tip (12); a Nimbar on VRX1 must carry tip 11 (else root 45124, the tip read given all
    // the same). While the wireless kit reports the probe absent the last tip stands, and with
    // none known root 45125 is returned.
    int GetProbeTipNumber(int& tip) override;

    int ActivateAcquisitionLed(bool on) override;
    int ActivateExteriorButtonLed(bool on) override;
    int ResetError() override;

    // count beeps of duration ms each; the probe takes count below 16 and duration below 1600.
    int SendBeep(int count, int duration) override;
    int ActivateBeeper(bool on) override;
    int SetBeeperFrequency(int frequency) override;
    // Levels 0 to 2; another level is refused with 45110 (root) and nothing is sent.
    int SetBeeperVolume(int level) override;
    // Whether the probe has a volume of that level.
    static bool IsBeeperVolume(int level) { return level >= 0 && level <= 2; }

    // Bit i set: button i pressed. 0xFF, no reading, while the wireless kit reports the probe
    // absent.
    int GetButtonStates(uint8_t& states) override;

    // Degrees for sensors 0 to 3 (another sensor is refused with 45112 as root), 10000.0 for a
    // sensor without a value and while the wireless kit reports the probe absent.
    int GetTemperature(int sensor, double& temperature) override;

    // Colour code 0 orange, 1 red, 2 green, 3 off; another is refused with 45113 as root.
    int SetThreeColouredFeedbackLed(int colourCode) override;

    // A Nimbar's broken LED, 0 to 9 (10 - the probe's answer, an answer 0 counting as 1).
    int GetBrokenLed(int& led) override;
    // A Brevis's broken-LED bit field.
    int GetLedStatus(std::array<uint8_t, 3>& status) override;

    // Decodes a status byte: clears the wireless flag; for a status other than 0 stores the
    // alarm document among the pending alarms (sets the flag for "Wireless not responding"),
    // asking the probe for its broken LEDs on "led current low". 0, or 45123 when that failed.
    int HandleProbeAlarm(uint8_t status);

private:
    void Register();

    // Sends the command through the meta communicator, collecting count answer bytes, and
    // decodes the status byte when asked; 0 or code (cascade).
    int Exchange(std::initializer_list<uint8_t> command, uint8_t* answer, uint16_t count, bool decodeStatus, int code);

    int lastTipNumber_ = kNoTip;
};

#endif
