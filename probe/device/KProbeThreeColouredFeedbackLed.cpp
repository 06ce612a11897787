/*
 * Runs a three-coloured LED as a state machine: current_ indexes both the state objects and the
 * table of the colour they show. Requests go to the current state, changes of state pass through
 * ChangeState, and each tick in Go lets the state act and then has its colour shown. Colours reach
 * the probe through SendColour, which uses what shown_ knows of the probe to leave out sends that
 * are not needed. Beside this, a request for orange or red is followed until the probe shows it or
 * the LED falls back without it.
 */
#include "probe/device/KProbeThreeColouredFeedbackLed.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KProbeThreeColouredFeedbackLedStateActiveGreen.h"
#include "probe/device/KProbeThreeColouredFeedbackLedStateActiveOrange.h"
#include "probe/device/KProbeThreeColouredFeedbackLedStateActiveRed.h"
#include "probe/device/KProbeThreeColouredFeedbackLedStateNotActive.h"

#include <algorithm>
#include <iterator>

namespace {

// The colour each state shows, by state index.
const int kStateColours[] = {KProbeThreeColouredFeedbackLed::kColourOff, KProbeThreeColouredFeedbackLed::kColourGreen,
                             KProbeThreeColouredFeedbackLed::kColourOrange, KProbeThreeColouredFeedbackLed::kColourRed};

const KErrorRegistrar kErrors[] = {
    {40600, "KProbeThreeColouredFeedbackLed::Go(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLED_GO)", 0},
    {40601, "KProbeThreeColouredFeedbackLed::SetLed(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLED_SETLED)", 0},
    {40602, "KProbeThreeColouredFeedbackLed::Activate(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLED_ACTIVATE)", 0},
    {40603, "KProbeThreeColouredFeedbackLed::ChangeState(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLED_CHANGESTATE)", 0},
    {40604, "KProbeThreeColouredFeedbackLed::Reset(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLED_RESET)", 0},
};

}

KProbeThreeColouredFeedbackLed::KProbeThreeColouredFeedbackLed(KConnectionToProbe* connection,
                                                               KProbeCommunicatorLink* communicator,
                                                               const KClock& clock)
    : connection_(connection), clock_(clock), sendBound_(clock)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeThreeColouredFeedbackLed");
    // Each state must stand at the index whose entry in kStateColours is its colour, since
    // current_ is used to look up both.
    states_[kNotActive] = std::make_unique<KProbeThreeColouredFeedbackLedStateNotActive>(this, communicator);
    states_[kGreen] = std::make_unique<KProbeThreeColouredFeedbackLedStateActiveGreen>(this, communicator);
    states_[kOrange] = std::make_unique<KProbeThreeColouredFeedbackLedStateActiveOrange>(this, communicator);
    states_[kRed] = std::make_unique<KProbeThreeColouredFeedbackLedStateActiveRed>(this, communicator);
    clock_.Start();
}

KProbeThreeColouredFeedbackLed::~KProbeThreeColouredFeedbackLed()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeThreeColouredFeedbackLed::Activate(bool on)
{
    // A request is over when the LED goes off; an active LED keeps its hold.
    requestUnseen_ = requestUnseen_ && on;
    int result = 0;
    if (!on)
        result = ChangeState(kNotActive);
    else if (current_ == kNotActive)
        result = ChangeState(kGreen);
    if (result != 0)
        return K_CASCADE_ERROR(kErrorActivate);
    return 0;
}

int KProbeThreeColouredFeedbackLed::SetLed(int colour)
{
    if (states_[current_]->SetLed(colour) != 0)
        return K_CASCADE_ERROR(kErrorSetLed);
    // Reached only when the state accepted the request, so after an error the earlier request is
    // still the one followed. Red on the probe also satisfies a request for orange, so such a
    // request never counts as unseen.
    requestColour_ = colour;
    requestUnseen_ = TakesRequest(colour) && !ShowsColour(colour) && !ShowsColour(kColourRed);
    return 0;
}

bool KProbeThreeColouredFeedbackLed::TakesRequest(int colour) const
{
    return current_ != kNotActive && (colour == kRequestOrange || colour == kRequestRed);
}

int KProbeThreeColouredFeedbackLed::SetHoldTime(int milliseconds)
{
    holdTime_ = milliseconds;
    return 0;
}

int KProbeThreeColouredFeedbackLed::Go()
{
    // Cleared first, so a miss lasts for one tick and a tick that ends in an error reports none.
    missed_ = false;
    // Must come before the state acts: an answer that came late then counts as seen, and its
    // colour is not sent again.
    shown_.Update();
    if (states_[current_]->Go() != 0)
        return K_CASCADE_ERROR(kErrorGo);
    // current_ is read anew here, so a state change made during the step above already decides the
    // colour.
    if (states_[current_]->ShowColour(kStateColours[current_]) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    const bool held = current_ == kOrange || current_ == kRed;
    // Red stands in for the requested colour only while the LED is held. Once it is back at green,
    // a red still showing on the probe does not settle a request for orange.
    if (ShowsColour(requestColour_) || (held && ShowsColour(kColourRed)))
        requestUnseen_ = false;
    // A request whose hold ran out before the probe showed it: the LED fell back without it.
    missed_ = requestUnseen_ && !held;
    // A miss uses up the request: with orange unseen and the LED back at green, this tick sets
    // missed_ and the next one finds nothing to miss.
    requestUnseen_ = requestUnseen_ && !missed_;
    return 0;
}

bool KProbeThreeColouredFeedbackLed::ShowsActive() const
{
    // Any colour but off will do, even one that differs from the state's: an LED in orange whose
    // probe still shows green counts as active.
    return current_ != kNotActive
           && std::any_of(std::begin(kStateColours) + kGreen, std::end(kStateColours), [&](int colour) { return ShowsColour(colour); });
}

bool KProbeThreeColouredFeedbackLed::ShowsState() const
{
    return ShowsColour(kStateColours[current_]);
}

bool KProbeThreeColouredFeedbackLed::IsCarriedOut() const
{
    // Orange and red never qualify, as they still have to fall back. IsSeen asks for an answered
    // send; a colour only last known to be shown is not enough.
    return (current_ == kGreen || current_ == kNotActive) && shown_.IsSeen(kStateColours[current_]);
}

int KProbeThreeColouredFeedbackLed::SendColour(KProbeCommunicatorLink& communicator, int colour)
{
    // A colour the probe shows already is not sent again.
    if (shown_.IsSeen(colour))
        return 0;
    // The colour is also the command number, so the bound tells the colours apart. If green was
    // seen and a send of orange went unanswered, nothing counts as seen, and going back to green
    // sends it again just to make sure.
    const int result = shown_.Send(communicator, colour, colour, [&] { return communicator.SetThreeColouredFeedbackLed(colour); });
    // While the LED waits the probe shows what it showed.
    return result == KProbeSendBound::kWaits ? 0 : result;
}

int KProbeThreeColouredFeedbackLed::ChangeState(int index)
{
    // The state's colour command failed: the probe shows the old colour, or the new one, or
    // (the command left unanswered) either, and the tick after shows the state's colour again.
    if (states_.at(index)->TransitionFrom(*states_[current_]) != 0)
        return K_CASCADE_ERROR(kErrorChangeState);
    K_LOG_STATE_CHANGE(kClassNumber, index);
    // Set only after the transition succeeded, so a failure leaves the LED in its old state.
    current_ = index;
    return 0;
}

int KProbeThreeColouredFeedbackLed::Reset()
{
    int result = 0;
    if (current_ == kGreen) {
        // Green is commanded again; should the probe not take it, the LED stays green.
        current_ = kOrange;
        result = ChangeState(kGreen);
        // Needed on failure, when ChangeState would leave the borrowed orange in place.
        current_ = kGreen;
    } else if (current_ != kNotActive) {
        result = ChangeState(kGreen);
    }
    if (result != 0)
        return K_CASCADE_ERROR(kErrorReset);
    return 0;
}

void KProbeThreeColouredFeedbackLed::RaiseRedMark(int64_t mark)
{
    // The mark only rises: at 5, a call with 3 leaves 5 and one with 8 makes it 8.
    redMark_ = std::max(redMark_, mark);
}

void KProbeThreeColouredFeedbackLed::RaiseOrangeMark(int64_t mark)
{
    orangeMark_ = std::max(orangeMark_, mark);
}
