#ifndef KCONNECTIONTOCORVELSTATECONNECTED_H
#define KCONNECTIONTOCORVELSTATECONNECTED_H

#include "probe/core/KConnectionToCorvelState.h"
#include "util/KTime.h"

#include <cstdint>

class KMessage;

// The link is connected to the PC: the probe side's reports go to the PC as messages, the PC's
// messages are reacted to at every step, and the PC is supervised: after the lifetick request
// period without a message from it the link asks once for a lifetick, after the lifetick time-out
// it gives the connection up and searches again, provided the request went out at least the
// time-out less the period before (a step that came late asks first). A lost connection leads back
// to Connecting; any other failure is reported to the PC and the link stays.
class KConnectionToCorvelStateConnected : public KConnectionToCorvelState {
public:
    static constexpr int kClassNumber = 427;
    static constexpr int kErrorOnProbeAlarm = 42700;
    static constexpr int kErrorOnButtonEvent = 42701;
    static constexpr int kErrorOnNewTipNumber = 42702;
    static constexpr int kErrorOnTemperatureEvent = 42703;
    static constexpr int kErrorOnProbeConnected = 42704;
    static constexpr int kErrorOnProbeDisconnected = 42705;
    static constexpr int kErrorOnError = 42706;
    static constexpr int kErrorGo = 42707;
    // Neither has a registered text.
    static constexpr int kErrorLifetickTimeout = 42708;
    static constexpr int kErrorCheck = 42709;

    explicit KConnectionToCorvelStateConnected(KSondrixConnectionToCorvel* link);
    ~KConnectionToCorvelStateConnected() override;

    int TransitionFrom(KConnectionToCorvelState* current) override;
    int TransitionTo(KConnectionToCorvelStateIdle* next) override;
    int TransitionTo(KConnectionToCorvelStateConnecting* next) override;
    int TransitionTo(KConnectionToCorvelStateConnected* next) override;

    // Each sends its message to the PC.
    int OnError() override;
    int OnProbeAlarm(const std::string& alarm) override;
    int OnButtonEvent(int event, int button) override;
    int OnNewTipNumber(int tip) override;
    int OnTemperatureEvent(int temperature, int sensor) override;
    int OnProbeConnected(KSystemInfoProbe* probe) override;
    int OnProbeDisconnected() override;

    void SetLifetickRequestPending(bool pending) override { lifetickRequestPending_ = pending; }

    // Check, and a lifetick time-out leads back to Connecting; 0 or 42707.
    int Go() override;

    // Reacts to the PC's messages, within the polling budget (and once more after a reaction that
    // held the loop), each failed one reported to the PC on its own without ending the reading,
    // and supervises the silence; 0, 42708 (root: the time-out) or 42709.
    int Check();

private:
    // Sends the message; a lost connection leads back to Connecting, any other failure adds
    // the code.
    int Send(KMessage& message, int code);

    // Logs the failure as dismissed and goes back to Connecting; 0, or the code when that fails.
    int FallBack(int code);

    bool lifetickRequestPending_ = false;
    // When the pending request went out.
    KMillisecondStamp lifetickRequestTime_;
};

#endif
