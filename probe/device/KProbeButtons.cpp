/*
 * Reads the states of the probe's buttons as one byte and gives each button object its own bit. A
 * button that sees a change calls back into OnButtonEvent, which hands the event to the probe
 * connection, and it reads the shared press delay from here.
 */
#include "probe/device/KProbeButtons.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeAnswer.h"
#include "probe/device/KProbeButton.h"
#include "probe/device/KProbeCommunicatorLink.h"

#include <algorithm>

namespace {

const KErrorRegistrar kErrors[] = {
    {41700, "KProbeButtons::ReadButtonStates(): Error \n \t (KPROBEBUTTONS_READBUTTONSTATES)", 0},
    {41701, "KProbeButtons::Go(): Error \n \t (KPROBEBUTTONS_GO)", 0},
    {41702, "KProbeButtons::OnButtonEvent(): Error \n \t (KPROBEBUTTONS_ONBUTTONEVENT)", 0},
};

}

KProbeButtons::KProbeButtons(KConnectionToProbe* connection, KProbeCommunicatorLink* communicator,
                             const KClock& clock)
    : connection_(connection), communicator_(communicator)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeButtons");
    // A negative count gives no buttons and one above five is cut to five.
    const int count = std::min(std::max(communicator_->GetNumberOfButtons(), 0), kMostButtons);
    for (int i = 0; i < count; ++i)
        buttons_.push_back(std::make_unique<KProbeButton>(i, this, clock));
}

KProbeButtons::~KProbeButtons()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeButtons::Go()
{
    uint8_t states = 0;
    if (communicator_->GetButtonStates(states) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    // Taken as a reading, 0xFF would press every button; skipped, it leaves their states as they
    // were.
    if (states == KProbeAnswer::kNoButtonReading)
        return 0;
    // Bit i belongs to button i: 0x05 means 0 and 2 are pressed. A failure ends the loop, so the
    // buttons after it wait for the next reading.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->Go((states >> i) & 1) != 0)
            return K_CASCADE_ERROR(kErrorGo);
    return 0;
}

int KProbeButtons::OnButtonEvent(int event, int button)
{
    if (connection_->OnButtonEvent(event, button) != 0)
        return K_CASCADE_ERROR(kErrorOnButtonEvent);
    return 0;
}

int KProbeButtons::SetButtonPressDelay(int milliseconds)
{
    pressDelay_ = milliseconds;
    return 0;
}

int KProbeButtons::Reset()
{
    for (auto& button : buttons_)
        button->Reset();
    return 0;
}
