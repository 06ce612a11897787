#include "probe/device/KProbeTemperatures.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeCommunicatorLink.h"
#include "probe/device/KTimingBoard.h"

#include <algorithm>
#include <cmath>

namespace {

const KErrorRegistrar kErrors[] = {
    {42000, "KProbeTemperatures::ReadTemperature(): Error \n \t (KPROBETEMPERATURES_READTEMPERATURE)", 0},
    {42001, "KProbeTemperatures::Go(): Error \n \t (KPROBETEMPERATURES_GO)", 0},
};

// Readings outside these bounds are no temperatures.
const double kHighestReading = 9999.0;
const double kLowestReading = -127.0;

}

KProbeTemperatures::KProbeTemperatures(KConnectionToProbe* connection, KProbeCommunicatorLink* communicator,
                                       const KClock& clock)
    : sensors_(std::min(std::max(communicator->GetNumberOfTemperatureSensors(), 0), kMostSensors)),
      connection_(connection), readTimer_(clock), communicator_(communicator), bound_(clock)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeTemperatures");
    reported_.fill(kNoTemperature);
    readTimer_.Start();
}

KProbeTemperatures::~KProbeTemperatures()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeTemperatures::Go()
{
    if (!readTimer_.IsPast(kReadInterval))
        return 0;
    const KTimeStamp lastPass = readTimer_;
    readTimer_.Start();
    for (int i = 0; i < sensors_; ++i) {
        double reading = kNoTemperature;
        const uint64_t sentBefore = communicator_->GetCommandsSent();
        const int result = bound_.Send(*communicator_, i, [&] { return communicator_->GetTemperature(i, reading); });
        // A reading that waits for its next try ends the pass; one that waits at the first
        // sensor, or that did not go out at all (another item's command is being recovered in
        // this step), leaves the pass to begin at the next try: another item's untaken exchange
        // costs the temperatures that exchange, not a whole interval more.
        const bool unsent = result == KProbeSendBound::kWaits || (result != 0 && communicator_->GetCommandsSent() == sentBefore);
        if (unsent && i == 0)
            readTimer_ = lastPass;
        if (result == KProbeSendBound::kWaits)
            return 0;
        if (result != 0) {
            if (KErrorHandler::GetInstance()->GetRootErrorCode() == KTimingBoard::kErrorStroberNothingReceived) {
                KReportDismissed(result, kClassNumber, __LINE__, this);
                return 0;
            }
            return K_CASCADE_ERROR(kErrorGo);
        }
        // A sensor without a value ends the pass; the rest wait for the next one.
        if (reading > kHighestReading || reading < kLowestReading)
            return 0;
        if (std::fabs(reading - reported_[i]) > threshold_) {
            reported_[i] = reading;
            if (connection_->OnTemperatureEvent(static_cast<int>(reading), i) != 0)
                return K_CASCADE_ERROR(kErrorGo);
        }
    }
    return 0;
}

int KProbeTemperatures::GetTemperatures(std::vector<double>& target)
{
    std::vector<double> readings(sensors_, kNoTemperature);
    for (int i = 0; i < sensors_; ++i)
        if (communicator_->GetTemperature(i, readings[i]) != 0)
            return K_CASCADE_ERROR(kErrorGo);
    target = readings;
    return 0;
}

int KProbeTemperatures::SetTemperatureChangeThreshold(int degrees)
{
    threshold_ = degrees;
    return 0;
}
