#ifndef KCONNECTIONTOPROBESTATECONNECTED_H
#define KCONNECTIONTOPROBESTATECONNECTED_H

#include "probe/device/KConnectionToProbeState.h"

class KProbeSendBound;

// The probe answers: each tick runs the device models (all but the buttons only while its
// wireless link answers), switches the two single-colour LEDs as their blink models say, and
// forwards the probe's alarms; the PC's commands go to the models. The models hold what the
// probe should show, and what it was last seen to take beside it: what it did not take (a
// command it left unanswered, refused while it is recovered, or the wireless kit answered for
// it) is sent again in the items' turns once it answers, within the bound of each item
// (KProbeSendBound) and the one bound over all items (KProbeLoopBound), so that it costs neither
// the other items their turn nor the loop its pace, and shows what was last asked once the probe
// takes it again. The PC hears once of each of its commands that is not carried out now (the
// item's code, 40311 to 40315).
class KConnectionToProbeStateConnected : public KConnectionToProbeState {
public:
    static constexpr int kClassNumber = 403;
    static constexpr int kErrorSetThreeColouredFeedbackLed = 40301;
    static constexpr int kErrorSetBeeper = 40302;
    static constexpr int kErrorGetTemperatures = 40303;
    static constexpr int kErrorActivateThreeColouredFeedbackLed = 40304;
    static constexpr int kErrorGo = 40305;
    static constexpr int kErrorTransitionToConnecting = 40306;
    static constexpr int kErrorSetBeeperVolume = 40307;
    static constexpr int kErrorSetButtonPressDelay = 40308;
    static constexpr int kErrorSetThreeColouredLedHoldTime = 40309;
    static constexpr int kErrorSetTemperatureChangeThreshold = 40310;
    // An item waits for its next try (KProbeSendBound): told to the PC for its commands, logged
    // for what the probe process sent or read by itself.
    static constexpr int kErrorAcquisitionLedWaits = 40311;
    static constexpr int kErrorExteriorButtonLedWaits = 40312;
    static constexpr int kErrorThreeColouredLedWaits = 40313;
    static constexpr int kErrorBeeperWaits = 40314;
    static constexpr int kErrorVolumeWaits = 40315;
    static constexpr int kErrorTipWaits = 40316;
    static constexpr int kErrorTemperaturesWait = 40317;

    explicit KConnectionToProbeStateConnected(KConnectionToProbe* owner);
    ~KConnectionToProbeStateConnected() override;

    // One tick; 0 or 40305. A lost probe ends in Connecting; a wireless link that does not
    // answer costs nothing but the models' turn, and a command the probe left unanswered (it is
    // recovered over the next ticks) the other models' commands and the tick's alarms.
    int Go() override;
    int TransitionFrom(KConnectionToProbeState& current) override { return current.TransitionTo(*this); }
    // The models go, and the link is told that the probe has gone; 0 or 40306.
    int TransitionTo(KConnectionToProbeStateConnecting&) override;
    int TransitionTo(KConnectionToProbeStateConnected&) override { return 0; }

    int SetAutoTipDetection(bool on) override;
    int SetFeedbackLed(int led, int duration, int offTime, int onTime) override;
    int SetThreeColouredFeedbackLed(int colour) override;
    int SetBeeper(int totalDuration, const std::vector<KBeepStep>& sequence) override;
    int ActivateThreeColouredFeedbackLed(bool on) override;
    int SetBeeperVolume(int level) override;
    int SetButtonPressDelay(int milliseconds) override;
    int SetThreeColouredLedHoldTime(int milliseconds) override;
    int SetTemperatureChangeThreshold(int degrees) override;
    int GetTemperatures(std::vector<double>& target) override;

private:
    // The items' turns of one tick after the buttons; 0 or the first failure.
    int RunModels();
    // Reports each of the PC's commands that its item's wait keeps from being carried out now,
    // and logs each item that came to wait.
    void ReportWaiting();
    // The PC's commands for the item not carried out now, each told once: the error tree of the
    // item's last failure, the item's code on top.
    void Report(KProbeSendBound& bound, int code);
    // That error tree, made the thread's; its top code.
    int WaitError(const KProbeSendBound& bound, int code);
    // A command of the PC's for the item: call() gives it to the model, 0 or a failure, which
    // the PC hears and nothing more; shows() then tells whether the probe shows what it asks. 0
    // or 1.
    template <class Call, class Shows>
    int AskedByPc(KProbeSendBound& bound, Call call, Shows shows);
    // Runs LED index's blink and switches the real LED when it is not known to show what the
    // blink says.
    int SwitchLed(int index);
};

#endif
