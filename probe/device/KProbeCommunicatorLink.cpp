#include "probe/device/KProbeCommunicatorLink.h"

#include "log/KLogEvents.h"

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
