/*
 * Turns successive readings of one button into events. Each call of Go compares the reading with
 * the stored state and sends at most one event through Report, which moves the state on only once
 * the event was accepted.
 */
#include "probe/device/KProbeButton.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KProbeButtons.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {41800, "KProbeButton::Go(): Error \n \t (KPROBEBUTTON_GO)", 0},
};

}

KProbeButton::KProbeButton(int index, KProbeButtons* buttons, const KClock& clock)
    : index_(index), pressed_(clock), buttons_(buttons)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeButton");
    pressed_.Start();
}

KProbeButton::~KProbeButton()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeButton::Report(int event, int nextState)
{
    // A refused event drops the button to released, so a button still down is reported as pressed
    // anew at the next reading.
    if (buttons_->OnButtonEvent(event, index_) != 0) {
        state_ = kReleased;
        return K_CASCADE_ERROR(kErrorGo);
    }
    state_ = nextState;
    return 0;
}

int KProbeButton::Go(bool pressed)
{
    switch (state_) {
    case kReleased:
        if (!pressed)
            return 0;
        if (const int result = Report(kEventPressed, kPressed))
            return result;
        // Timed from the accepted press; the held check of later readings measures from here.
        pressed_.Start();
        return 0;
    case kPressed:
        if (!pressed)
            return Report(kEventReleased, kReleased);
        // The delay is read at every check, so a new one applies to a press already running.
        if (pressed_.IsPast(buttons_->GetButtonPressDelay()))
            return Report(kEventHeld, kHeld);
        return 0;
    default:
        return pressed ? 0 : Report(kEventReleasedAfterHeld, kReleased);
    }
}
