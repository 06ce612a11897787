#ifndef KPROBETIP_H
#define KPROBETIP_H

#include "probe/device/KProbeSendBound.h"
#include "util/KTimeStamp.h"

class KClock;
class KConnectionToProbe;
class KProbeCommunicatorLink;

// The tip on the probe, watched once a second: a tip that differs from the one reported is a
// candidate, and it is reported to the probe connection only when a reading more than two
// seconds later gives it again. A probe that does not answer the reading is read again within
// the bound of KProbeSendBound.
class KProbeTip {
public:
    static constexpr int kClassNumber = 401;
    static constexpr int kErrorGo = 40101;

    enum State { kOff = 0, kWatching = 1, kConfirming = 2 };

    static constexpr int kWatchInterval = 1000;
    static constexpr int kConfirmInterval = 2000;

    // Watching, with the tip the probe was identified with.
    KProbeTip(KConnectionToProbe* connection, KProbeCommunicatorLink* communicator, int tip, const KClock& clock);
    ~KProbeTip();
    KProbeTip(const KProbeTip&) = delete;
    KProbeTip& operator=(const KProbeTip&) = delete;

    // One tick; 0 or 40101 when the tip could not be read.
    int Go();

    // On: watching from now; off: the tip is no longer read. 0.
    int SetAutoTipDetection(bool on);

    // The reported tip and the candidate become the tip; a confirmation under way is dropped.
    void SetTipNumber(int tip);
    int CancelTipCandidate();

    int GetState() const { return state_; }
    // Whether a new tip read waits for its confirmation's turn, which keeps the bound's last place.
    bool IsConfirmationDue() const { return state_ == kConfirming && confirmationDue_; }
    int GetTipNumber() const { return reported_; }
    bool IsWatched() const { return state_ != kOff; }

    KProbeSendBound& GetSendBound() { return bound_; }

private:
    int state_ = kWatching;
    bool confirmationDue_ = false;
    int reported_;
    int candidate_;
    KConnectionToProbe* connection_;
    KProbeCommunicatorLink* communicator_;
    KTimeStamp timer_;
    KProbeSendBound bound_;
};

#endif
