#include "probe/device/KProbeTip.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeCommunicatorLink.h"
#include "probe/device/KProbeLoopBound.h"


namespace {

const KErrorRegistrar kErrors[] = {
    {40100, "KProbeTip::ReadTipNumber(): Error \n \t (KPROBETIP_READTIPNUMBER)", 0},
    {40101, "KProbeTip::Go(): Error \n \t (KPROBETIP_GO)", 0},
};

}

KProbeTip::KProbeTip(KConnectionToProbe* connection, KProbeCommunicatorLink* communicator, int tip,
                     const KClock& clock)
    : reported_(tip), candidate_(tip), connection_(connection), communicator_(communicator), timer_(clock), bound_(clock)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeTip");
    timer_.Start();
}

KProbeTip::~KProbeTip()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeTip::Go()
{
    if (state_ == kOff)
        return 0;
    // Due every kWatchInterval after the last reading, and a confirmation kConfirmInterval after
    // the reading that found a new tip; the bound over all items paces the readings from the
    // last try, a failed one too.
    if (!timer_.IsPast(state_ == kConfirming ? kConfirmInterval : kWatchInterval))
        return 0;
    int reading = candidate_;
    const int result = bound_.Send(*communicator_, 0, [&] { return communicator_->GetProbeTipNumber(reading); });
    // A new tip read keeps the bound's last place for its confirmation until the confirmation's
    // turn: one that could not go then, that the wireless kit answered or that the probe did not
    // take is read again as any reading is.
    confirmationDue_ = result == 0 && state_ == kWatching && reading != reported_;
    communicator_->GetLoopBound().SetTip(&bound_, confirmationDue_);
    // A reading that waits for its next try is taken then.
    if (result == KProbeSendBound::kWaits)
        return 0;
    if (result != 0)
        return K_CASCADE_ERROR(kErrorGo);
    if (state_ == kWatching) {
        candidate_ = reading;
        if (candidate_ != reported_)
            state_ = kConfirming;
    } else {
        if (reading == candidate_) {
            // The PC side's failure to take the tip is its own to report.
            connection_->OnNewTipNumber(candidate_);
            reported_ = candidate_;
        }
        state_ = kWatching;
    }
    timer_.Start();
    return 0;
}

int KProbeTip::SetAutoTipDetection(bool on)
{
    if (on) {
        state_ = kWatching;
        timer_.Start();
    } else {
        state_ = kOff;
    }
    return 0;
}

void KProbeTip::SetTipNumber(int tip)
{
    reported_ = tip;
    candidate_ = tip;
    if (state_ != kOff)
        state_ = kWatching;
}

int KProbeTip::CancelTipCandidate()
{
    if (state_ == kConfirming)
        state_ = kWatching;
    return 0;
}
