/*
 * Keeps what derived command sets share: the pending alarms, whether the wireless probe failed to
 * respond, and the pointer to the meta communicator. Queries about commands sent, recovery and
 * late answers go straight through to that object, and fall back to 0 or false without one.
 */
#include "probe/device/KProbeCommunicatorLink.h"

#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KProbeCommunicator.h"
#include "probe/device/KProbeMetaCommunicator.h"

KProbeCommunicatorLink::KProbeCommunicatorLink(KProbeMetaCommunicator* metaCommunicator, uint16_t probeType,
                                               const std::string& probeSoftwareVersion)
    : metaCommunicator_(metaCommunicator), probeType_(probeType), probeSoftwareVersion_(probeSoftwareVersion)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeCommunicatorLink");
}

KProbeCommunicatorLink::~KProbeCommunicatorLink()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

std::set<std::string> KProbeCommunicatorLink::GetPendingAlarms() const
{
    // Returned by value, so the caller's set survives a later ClearPendingAlarms.
    return pendingAlarms_;
}

void KProbeCommunicatorLink::ClearPendingAlarms()
{
    pendingAlarms_.clear();
}

bool KProbeCommunicatorLink::IsWirelessNotResponding() const
{
    return wirelessNotResponding_;
}

int KProbeCommunicatorLink::CheckTaken(int result)
{
    // The command's own failure code comes first; the wireless error only ever takes the place of
    // a 0.
    if (result != 0)
        return result;
    if (IsWirelessNotResponding())
        return K_ROOT_ERROR(KProbeCommunicator::kErrorWirelessNotResponding);
    return 0;
}

uint64_t KProbeCommunicatorLink::GetCommandsSent() const
{
    return metaCommunicator_ ? metaCommunicator_->GetCommandsSent() : 0;
}

bool KProbeCommunicatorLink::IsRecovering() const
{
    return metaCommunicator_ != nullptr && metaCommunicator_->IsRecovering();
}

bool KProbeCommunicatorLink::WasTakenLate(uint64_t call) const
{
    return metaCommunicator_ != nullptr && metaCommunicator_->WasTakenLate(call);
}

KProbeLoopBound& KProbeCommunicatorLink::GetLoopBound()
{
    // Needs a meta communicator: a reference leaves no room for a fallback value.
    return metaCommunicator_->GetLoopBound();
}
