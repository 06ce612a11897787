#ifndef KCONNECTIONTOPROBE_H
#define KCONNECTIONTOPROBE_H

#include "probe/core/KConnectionToProbeLink.h"
#include "util/KTime.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class KClock;
class KConnectionToCorvelLink;
class KConnectionToProbeState;
class KProbeBeeper;
class KProbeButtons;
class KProbeCommunicator;
class KProbeFeedbackLed;
class KProbeMetaCommunicatorTMB;
class KProbeTemperatures;
class KProbeThreeColouredFeedbackLed;
class KProbeTip;
class KSystemInfoProbe;

// The probe side of the probe process: it brings the probe up through the meta communicator
// (state Connecting), keeps the probe's device models while the probe answers and runs them
// once per tick (state Connected), reports what the probe does to the link to the PC, and
// carries out the PC's commands on the models.
//
// The link and this object know each other only through KConnectionToCorvelLink and
// KConnectionToProbeLink; neither owns the other, nor the meta communicator. A command from the
// PC succeeds without effect while no probe is connected. While one is, a command that changes
// a model (the single-colour LEDs, the beeper's sequences, the press delay, the hold time, the
// temperature threshold) is taken at once and carried out on the ticks, once the probe answers
// should it not answer now; one that must reach the probe at once (the three-coloured LED's
// colours, the beeper's volume) fails with its own code, changing nothing, while the probe
// does not take it (it is silent, being recovered, or out of its wireless kit's reach). A probe
// identified anew is brought to show its new models, all off, whatever it showed before.
//
// Not in the class registry: class number 400 keys the event log and forms the error codes.
class KConnectionToProbe final : public KConnectionToProbeLink {
public:
    static constexpr int kClassNumber = 400;

    static constexpr int kErrorOnNewTipNumber = 40002;
    static constexpr int kErrorOnButtonEvent = 40003;
    static constexpr int kErrorOnTemperatureEvent = 40004;
    static constexpr int kErrorSetFeedbackLed = 40006;
    static constexpr int kErrorSetThreeColouredFeedbackLed = 40007;
    static constexpr int kErrorSetBeeper = 40008;
    static constexpr int kErrorSetSettings = 40009;
    static constexpr int kErrorGetTemperatures = 40012;
    static constexpr int kErrorActivateThreeColouredFeedbackLed = 40013;
    static constexpr int kErrorChangeState = 40014;
    static constexpr int kErrorOnProbeDisconnected = 40018;
    static constexpr int kErrorOnProbeConnected = 40019;
    static constexpr int kErrorGo = 40022;
    static constexpr int kErrorForwardPendingProbeAlarms = 40023;

    enum State { kConnecting = 0, kConnected = 1 };

    // The stored setting while none was given.
    static constexpr int kDefaultStoredSetting = 1000;

    // A failure that persists fails tick after tick, and may come and go with the probe: the
    // link is told of failed ticks with one root error at most once in this many milliseconds,
    // whatever ticks succeeded in between, and of one whose root error it was not told of
    // within them at once.
    static constexpr int kErrorReportIntervalMs = 1000;
    // An alarm whose text the link was told within this many milliseconds is not told again.
    static constexpr int kAlarmReportIntervalMs = 1000;

    // Connecting, with no link and no device models. The models and the waits read the clock
    // (not owned).
    explicit KConnectionToProbe(KProbeMetaCommunicatorTMB* metaCommunicator);
    KConnectionToProbe(KProbeMetaCommunicatorTMB* metaCommunicator, const KClock& clock);
    ~KConnectionToProbe();
    KConnectionToProbe(const KConnectionToProbe&) = delete;
    KConnectionToProbe& operator=(const KConnectionToProbe&) = delete;

    // The PC's commands.
    int SetAutoTipDetection(bool on) override;
    int ActivateThreeColouredFeedbackLed(bool on) override;
    // LED 0 is the acquisition LED, LED 1 the exterior-button LED; another index is refused
    // with 40006.
    int SetFeedbackLed(int led, int duration, int offTime, int onTime) override;
    int SetThreeColouredFeedbackLed(int colour) override;
    int SetBeeper(int totalDuration, std::vector<KBeepStep> sequence) override;
    // The stored setting is kept in any case; the four others go to the models in order, the
    // first failure ending the sequence.
    int SetSettings(int beeperVolume, int buttonPressDelay, int threeColouredLedHoldTime, int storedSetting,
                    int temperatureChangeThreshold) override;
    int GetTemperatures(std::vector<double>& target) override;
    int GetState() override { return current_; }

    // The link to report to (not owned); events are dropped while there is none.
    void SetConnectionToCorvel(KConnectionToCorvelLink* link) { link_ = link; }

    // Whether the calling thread's root error means that the probe connection is lost.
    bool IsProbeConnectionError() const;
    // Whether the probe's wireless link last said it does not answer.
    bool IsWirelessNotResponding() const;

    // 0 or 40014. A change from Connected to Connecting completes even when telling the link
    // fails, so that no tick runs the models it has deleted.
    int ChangeState(int index);

    // What the probe side reports: to the link, when there is one.
    int OnNewTipNumber(int tip);
    int OnButtonEvent(int event, int button);
    int OnTemperatureEvent(int temperature, int sensor);
    int OnProbeConnected(KSystemInfoProbe* probe);
    // The probe communicator is forgotten in any case: the next identification deletes it.
    int OnProbeDisconnected();

    // The calling thread's error tree to the link, when there is one; the link's result.
    int ReportErrorToLink();

    // Every pending alarm to the link in the order of their texts, but one whose text it was told
    // within the last kAlarmReportIntervalMs, then the probe's error condition reset (when any
    // was told) and the alarms cleared; 0 or 40023 (the alarms then stay pending).
    int ForwardPendingProbeAlarms();
    bool HasPendingProbeAlarms() const;

    void SetStoredSetting(int value) { storedSetting_ = value; }
    int GetStoredSetting() const { return storedSetting_; }

    // Deletes the device models and forgets the stored setting.
    void ClearStateMachines();

    // One tick of the current state, which is the meta communicator's step: a command the
    // probe left unanswered is recovered within the ticks only, and a PC command that would
    // reach the probe meanwhile fails at once with its own code over 45218. A failed tick ends
    // in Connecting with the error reported to the link (unless it was told of a failed tick
    // with the same root error within the last kErrorReportIntervalMs); 0, or 40022 when that
    // recovery failed or cannot help: the timing board's connection to the daemon is lost for
    // good, and only objects built anew connect again. BreakPointException when an
    // identification left no command set.
    int Go();

    void SetProbeCommunicator(KProbeCommunicator* communicator) { probeCommunicator_ = communicator; }
    KProbeCommunicator* GetProbeCommunicator() const { return probeCommunicator_; }

    const KClock& GetClock() const { return clock_; }

    // The device models, null outside Connected.
    KProbeButtons* GetButtons() const { return buttons_.get(); }
    KProbeBeeper* GetBeeper() const { return beeper_.get(); }
    KProbeFeedbackLed* GetFeedbackLed(int index) const;
    KProbeThreeColouredFeedbackLed* GetThreeColouredFeedbackLed() const { return threeColouredLed_.get(); }
    KProbeTip* GetTip() const { return tip_.get(); }
    KProbeTemperatures* GetProbeTemperatures() const { return temperatures_.get(); }

private:
    friend class KConnectionToProbeState;

    template <class Call>
    int Command(int code, Call call);

    KConnectionToProbeState& Current() { return *states_[current_]; }
    void Register();
    // Whether a failed tick with the root error is to be told to the link now; if so, from now
    // on it was told.
    bool IsErrorReportDue(int rootError);

    KConnectionToCorvelLink* link_ = nullptr;
    KProbeMetaCommunicatorTMB* metaCommunicator_;
    const KClock& clock_;
    // The root errors of the failed ticks the link was told of within the last
    // kErrorReportIntervalMs, each with the time it was told.
    std::map<int, KMillisecondStamp> errorReports_;
    // The alarm texts the link was told within the last kAlarmReportIntervalMs, and when.
    std::map<std::string, KMillisecondStamp> alarmsTold_;
    std::array<std::unique_ptr<KConnectionToProbeState>, 2> states_;
    int current_ = kConnecting;
    int storedSetting_ = kDefaultStoredSetting;
    std::unique_ptr<KProbeButtons> buttons_;
    std::unique_ptr<KProbeBeeper> beeper_;
    std::array<std::unique_ptr<KProbeFeedbackLed>, 2> feedbackLeds_;
    std::unique_ptr<KProbeThreeColouredFeedbackLed> threeColouredLed_;
    std::unique_ptr<KProbeTip> tip_;
    std::unique_ptr<KProbeTemperatures> temperatures_;
    KProbeCommunicator* probeCommunicator_ = nullptr;
};

#endif
