#ifndef KPROBEBUTTON_H
#define KPROBEBUTTON_H

#include "util/KTimeStamp.h"

class KClock;
class KProbeButtons;

// One button of the probe: released, pressed, or held past the press delay. Each reading of
// the button turns a change into one event for its buttons object to report.
class KProbeButton {
public:
    static constexpr int kClassNumber = 418;
    static constexpr int kErrorGo = 41800;

    enum State { kReleased = 0, kPressed = 1, kHeld = 2 };
    // What a button reports: pressed; released before the press delay passed; still pressed
    // when it passed; released after that.
    enum Event { kEventPressed = 0, kEventReleased = 1, kEventHeld = 2, kEventReleasedAfterHeld = 3 };

    KProbeButton(int index, KProbeButtons* buttons, const KClock& clock);
    ~KProbeButton();
    KProbeButton(const KProbeButton&) = delete;
    KProbeButton& operator=(const KProbeButton&) = delete;

    // One reading of the button; 0, or 41800 when its event could not be reported (the button
    // is then released).
    int Go(bool pressed);

    int GetState() const { return state_; }
    void Reset() { state_ = kReleased; }

private:
    int Report(int event, int nextState);

    int state_ = kReleased;
    int index_;
    KTimeStamp pressed_;
    KProbeButtons* buttons_;
};

#endif
