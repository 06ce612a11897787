#ifndef KCONNECTIONTOPROBELINK_H
#define KCONNECTIONTOPROBELINK_H

#include "message/KBeepStep.h"

#include <vector>

// What the link to the application PC asks of the probe side. The connection to the probe
// implements it; the link holds a pointer to it and owns nothing of it (main owns both sides,
// which know each other only through this interface and KConnectionToCorvelLink).
//
// Every command returns 0 or an error code, a failure leaving its entries in the calling
// thread's error tree; a command that fails changes nothing the probe shows. While no probe is
// connected a command succeeds without effect (the probe connected next starts from nothing
// shown). While the probe is connected, what a command that succeeded sets is what the probe
// shows, at once or, while the probe does not answer, once it answers again; the probe reported
// disconnected in between voids it.
class KConnectionToProbeLink {
public:
    KConnectionToProbeLink(const KConnectionToProbeLink&) = delete;
    KConnectionToProbeLink& operator=(const KConnectionToProbeLink&) = delete;

    // Whether the tip is detected by itself.
    virtual int SetAutoTipDetection(bool on) = 0;

    // Switches the three-coloured feedback LED function on or off.
    virtual int ActivateThreeColouredFeedbackLed(bool on) = 0;

    // LED 0 (acquisition) or 1 (exterior button): total duration in ms (0 off, -1 no limit),
    // then the off time (-1: stays off) and the on time (-1: stays on) of a blink period.
    virtual int SetFeedbackLed(int led, int duration, int offTime, int onTime) = 0;

    // The three-coloured LED's colour: 0 orange, 1 red; other codes change nothing.
    virtual int SetThreeColouredFeedbackLed(int colour) = 0;

    // A beep sequence whose steps repeat in order until the total duration in ms has passed
    // (-1: no limit). The probe side takes its own copy.
    virtual int SetBeeper(int totalDuration, std::vector<KBeepStep> sequence) = 0;

    // Beeper volume (0 to 2), button press delay in ms, hold time of the three-coloured LED
    // in ms, a value the probe side only stores, and the temperature change threshold.
    virtual int SetSettings(int beeperVolume, int buttonPressDelay, int threeColouredLedHoldTime,
                            int storedSetting, int temperatureChangeThreshold) = 0;

    // One temperature per sensor, in degrees, into the target.
    virtual int GetTemperatures(std::vector<double>& target) = 0;

    // The probe connection's state: 1 while a probe is connected, 0 while it is being sought.
    virtual int GetState() = 0;

protected:
    KConnectionToProbeLink() = default;
    // Neither side deletes the other through this interface.
    ~KConnectionToProbeLink() = default;
};

#endif
