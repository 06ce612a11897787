#ifndef KCONNECTIONTOPROBESTATE_H
#define KCONNECTIONTOPROBESTATE_H

#include "message/KBeepStep.h"

#include <memory>
#include <vector>

class KConnectionToProbe;
class KConnectionToProbeStateConnected;
class KConnectionToProbeStateConnecting;
class KProbeBeeper;
class KProbeButtons;
class KProbeFeedbackLed;
class KProbeTemperatures;
class KProbeThreeColouredFeedbackLed;
class KProbeTip;

// A state of the connection to the probe. A change of state asks the new state's
// TransitionFrom with the current one, which runs the current state's TransitionTo for the new
// state's kind. The PC's commands do nothing unless a state gives them a meaning.
class KConnectionToProbeState {
public:
    static constexpr int kClassNumber = 402;

    explicit KConnectionToProbeState(KConnectionToProbe* owner);
    // Deletes the owner's device models.
    virtual ~KConnectionToProbeState();
    KConnectionToProbeState(const KConnectionToProbeState&) = delete;
    KConnectionToProbeState& operator=(const KConnectionToProbeState&) = delete;

    virtual int Go() = 0;
    virtual int TransitionFrom(KConnectionToProbeState& current) = 0;
    virtual int TransitionTo(KConnectionToProbeStateConnecting& next);
    virtual int TransitionTo(KConnectionToProbeStateConnected& next);

    virtual int SetAutoTipDetection(bool on);
    virtual int SetFeedbackLed(int led, int duration, int offTime, int onTime);
    virtual int SetThreeColouredFeedbackLed(int colour);
    virtual int SetBeeper(int totalDuration, const std::vector<KBeepStep>& sequence);
    virtual int ActivateThreeColouredFeedbackLed(bool on);
    virtual int SetBeeperVolume(int level);
    virtual int SetButtonPressDelay(int milliseconds);
    virtual int SetThreeColouredLedHoldTime(int milliseconds);
    virtual int SetTemperatureChangeThreshold(int degrees);
    virtual int GetTemperatures(std::vector<double>& target);

    // The owner's device models and stored setting are cleared.
    void Reset();

protected:
    KConnectionToProbe& Owner() { return *owner_; }

    // The owner's device models; assigning one deletes the model it replaces.
    std::unique_ptr<KProbeButtons>& Buttons();
    std::unique_ptr<KProbeBeeper>& Beeper();
    std::unique_ptr<KProbeFeedbackLed>& FeedbackLed(int index);
    std::unique_ptr<KProbeThreeColouredFeedbackLed>& ThreeColouredLed();
    std::unique_ptr<KProbeTip>& Tip();
    std::unique_ptr<KProbeTemperatures>& Temperatures();

private:
    KConnectionToProbe* owner_;
};

#endif
