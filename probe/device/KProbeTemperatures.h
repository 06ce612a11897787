#ifndef KPROBETEMPERATURES_H
#define KPROBETEMPERATURES_H

#include "probe/device/KProbeSendBound.h"
#include "util/KTimeStamp.h"

#include <array>
#include <vector>

class KClock;
class KConnectionToProbe;
class KProbeCommunicatorLink;

// The probe's temperature sensors, read every few seconds; a sensor whose whole-degree
// temperature has moved by more than the threshold since it was last reported is reported
// to the probe connection. A probe that does not answer the readings is read again within the
// bound of KProbeSendBound.
class KProbeTemperatures {
public:
    static constexpr int kClassNumber = 420;
    static constexpr int kErrorGo = 42001;

    static constexpr int kReadInterval = 6000;
    static constexpr int kDefaultThreshold = 5;
    static constexpr int kMostSensors = 4;
    // The stored temperature before a sensor's first report, and what a sensor without a
    // value reads.
    static constexpr double kNoTemperature = 10000.0;

    KProbeTemperatures(KConnectionToProbe* connection, KProbeCommunicatorLink* communicator, const KClock& clock);
    ~KProbeTemperatures();
    KProbeTemperatures(const KProbeTemperatures&) = delete;
    KProbeTemperatures& operator=(const KProbeTemperatures&) = delete;

    // One tick; 0 or 42001. A strober port that let one reading go unanswered is no failure.
    int Go();

    // One temperature per sensor into the target, which is set only when every sensor
    // answered; 0 or 42001.
    int GetTemperatures(std::vector<double>& target);

    // Whole degrees a reading must differ by (strictly) to be reported.
    int SetTemperatureChangeThreshold(int degrees);

    int GetNumberOfSensors() const { return sensors_; }

    KProbeSendBound& GetSendBound() { return bound_; }

private:
    std::array<double, kMostSensors> reported_;
    int threshold_ = kDefaultThreshold;
    int sensors_;
    KConnectionToProbe* connection_;
    KTimeStamp readTimer_;
    KProbeCommunicatorLink* communicator_;
    KProbeSendBound bound_;
};

#endif
