#ifndef KCONNECTIONTOCORVELSTATEIDLE_H
#define KCONNECTIONTOCORVELSTATEIDLE_H

#include "probe/core/KConnectionToCorvelState.h"

// The link waits for a probe: it ignores the probe side's reports and moves to Connecting as
// soon as a probe is connected.
class KConnectionToCorvelStateIdle : public KConnectionToCorvelState {
public:
    static constexpr int kClassNumber = 426;
    // No text is registered for it.
    static constexpr int kErrorGo = 42600;

    explicit KConnectionToCorvelStateIdle(KSondrixConnectionToCorvel* link);
    ~KConnectionToCorvelStateIdle() override;

    int TransitionFrom(KConnectionToCorvelState* current) override;
    int TransitionTo(KConnectionToCorvelStateIdle* next) override;
    int TransitionTo(KConnectionToCorvelStateConnecting* next) override;
    int TransitionTo(KConnectionToCorvelStateConnected* next) override;

    // Moves to Connecting; whether that works is the next step's concern.
    int OnProbeConnected(KSystemInfoProbe* probe) override;
    int OnProbeDisconnected() override;

    // Moves to Connecting when the probe side has a probe; 0 or 42600.
    int Go() override;
};

#endif
