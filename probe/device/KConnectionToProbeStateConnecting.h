#ifndef KCONNECTIONTOPROBESTATECONNECTING_H
#define KCONNECTIONTOPROBESTATECONNECTING_H

#include "probe/device/KConnectionToProbeState.h"
#include "util/KTimeStamp.h"

class KClock;
class KProbeMetaCommunicatorTMB;

// Seeking the probe: the timing board is connected once a second until it answers; then the
// probe is identified on every tick until it is, and the device models are made.
class KConnectionToProbeStateConnecting : public KConnectionToProbeState {
public:
    static constexpr int kClassNumber = 404;
    static constexpr int kErrorGo = 40400;
    static constexpr int kErrorTransitionToConnected = 40401;
    static constexpr int kErrorIllegalProbeSerial = 40403;

    // The wait between two attempts to connect the timing board.
    static constexpr int kConnectInterval = 999;

    // The blink of the exterior-button LED that shows a connected probe: total, off and on time.
    static constexpr int kConnectedBlinkDuration = 1200;
    static constexpr int kConnectedBlinkOffTime = 400;
    static constexpr int kConnectedBlinkOnTime = 150;

    KConnectionToProbeStateConnecting(KConnectionToProbe* owner, KProbeMetaCommunicatorTMB* metaCommunicator,
                                      const KClock& clock);
    ~KConnectionToProbeStateConnecting() override;

    // 0, or 40400 when the probe answered but could not be taken for a reason other than a
    // lost or absent probe.
    int Go() override;
    int TransitionFrom(KConnectionToProbeState& current) override { return current.TransitionTo(*this); }
    int TransitionTo(KConnectionToProbeStateConnecting&) override { return 0; }
    // Identifies the probe and makes the device models; 0 or 40401. BreakPointException when
    // the identification left no command set.
    int TransitionTo(KConnectionToProbeStateConnected&) override;

private:
    KTimeStamp lastAttempt_;
    KProbeMetaCommunicatorTMB* metaCommunicator_;
    const KClock& clock_;
};

#endif
