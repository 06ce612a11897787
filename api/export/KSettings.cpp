/*
 * Holds the application's measurement settings as plain values and translates them to and from the
 * client API's cycle settings. The setters store what they are given without checking ranges; only
 * the port index is checked. CopyFrom and CopyTo mirror each other: both filter the requested data
 * through the same helper and map the exchange mode between the enum and the cycle settings' own
 * codes.
 */
#include "api/export/KSettings.h"

#include "api/settings/KT850CycleSettings.h"

#include <algorithm>

// The sum includes padding: 2 bytes of flags and 2 of padding, four 4-byte values up to offset 20,
// 10 bytes of markers and 2 of padding, the mode at 32, the parameters at 36 and 3 bytes at the
// end.
static_assert(sizeof(KSettings) == 40, "the exported layout of KSettings is 40 bytes");

namespace {

// Must equal the length of markersOnPort_ in the header, since the port checks and both copy loops
// rely on it.
constexpr int kPorts = 5;

// The requested-data bits that travel between the two records.
uint16_t RequestedDataToCopy(uint16_t flags)
{
    // Bits 0x10 and 0x20 never leave here together: 0x39 becomes 0x10 | 0x09 = 0x19, while 0x29
    // has no 0x10 and stays 0x29. Bits above 0x20 are dropped.
    uint16_t copied = (flags & 0x10) != 0 ? 0x10 : ((flags & 0x20) != 0 ? 0x20 : 0);
    return static_cast<uint16_t>(copied | (flags & (0x04 | 0x01 | 0x02 | 0x08)));
}

}

// The defaults ask for marker positions of the latest cycle, with a cycle of 100000 microseconds,
// or ten cycles a second, and no markers on any port.
KSettings::KSettings()
    : requestedData_(0x10), exposurePeriod_(4000), exposureActiveInterval_(3000), cyclePeriod_(100000),
      timeInterpolationOffset_(0), markersOnPort_{}, dataExchangeMode_(StreamLatest), measureModeParameters_(4)
{
}

// The defaults are set first, so a null pointer gives a default record instead of uninitialised
// members.
KSettings::KSettings(const KSettings* other)
    : KSettings()
{
    if (other != nullptr)
        *this = *other;
}

KSettings::~KSettings() = default;

// Written out member by member, unlike the defaulted copy constructor: a member added to the class
// must be added here too, or assignment and the pointer constructor would miss it.
KSettings& KSettings::operator=(const KSettings& other)
{
    requestedData_ = other.requestedData_;
    exposurePeriod_ = other.exposurePeriod_;
    exposureActiveInterval_ = other.exposureActiveInterval_;
    cyclePeriod_ = other.cyclePeriod_;
    timeInterpolationOffset_ = other.timeInterpolationOffset_;
    std::copy(std::begin(other.markersOnPort_), std::end(other.markersOnPort_), std::begin(markersOnPort_));
    dataExchangeMode_ = other.dataExchangeMode_;
    measureModeParameters_ = other.measureModeParameters_;
    return *this;
}

uint16_t KSettings::GetRequestedData() const
{
    return requestedData_;
}

void KSettings::SetRequestedData(uint16_t requestedData)
{
    requestedData_ = requestedData;
}

uint32_t KSettings::GetExposurePeriod() const
{
    return exposurePeriod_;
}

void KSettings::SetExposurePeriod(uint32_t period)
{
    exposurePeriod_ = period;
}

uint32_t KSettings::GetExposureActiveInterval() const
{
    return exposureActiveInterval_;
}

void KSettings::SetExposureActiveInterval(uint32_t interval)
{
    exposureActiveInterval_ = interval;
}

uint32_t KSettings::GetCyclePeriod() const
{
    return cyclePeriod_;
}

void KSettings::SetCyclePeriod(uint32_t period)
{
    cyclePeriod_ = period;
}

int32_t KSettings::GetTimeInterpolationOffset() const
{
    return timeInterpolationOffset_;
}

void KSettings::SetTimeInterpolationOffset(int32_t offset)
{
    timeInterpolationOffset_ = offset;
}

e_measureMode KSettings::GetDataExchangeMode() const
{
    return dataExchangeMode_;
}

void KSettings::SetDataExchangeMode(e_measureMode mode)
{
    dataExchangeMode_ = mode;
}

unsigned char KSettings::GetMeasureModeParameters() const
{
    return measureModeParameters_;
}

void KSettings::SetMeasureModeParameters(unsigned char parameters)
{
    measureModeParameters_ = parameters;
}

uint16_t KSettings::GetMarkersOnPort(int port) const
{
    // The index is signed, so both ends are checked; port 5 is already outside.
    if (port < 0 || port >= kPorts)
        return 0;
    return markersOnPort_[port];
}

void KSettings::SetMarkersOnPort(int port, uint16_t markers)
{
    if (port >= 0 && port < kPorts)
        markersOnPort_[port] = markers;
}

void KSettings::CopyFrom(const KT850CycleSettings* cycleSettings)
{
    if (cycleSettings == nullptr)
        return;
    requestedData_ = RequestedDataToCopy(cycleSettings->GetRequestedData());
    cyclePeriod_ = cycleSettings->GetCyclePeriod();
    exposurePeriod_ = cycleSettings->GetExposurePeriod();
    exposureActiveInterval_ = cycleSettings->GetExposureActiveInterval();
    timeInterpolationOffset_ = cycleSettings->GetTimeInterpolationOffset();
    measureModeParameters_ = cycleSettings->GetMeasureMode();
    for (int port = 0; port < kPorts; ++port)
        markersOnPort_[port] = cycleSettings->GetPulsesToSendToStroberPort(static_cast<unsigned int>(port));
    // The codes 1, 4 and 8 are not the enum's values, so a cast would not do. Any other code, 2
    // included, reads as StreamLatest.
    switch (cycleSettings->GetDataExchangeMode()) {
    case 1:
        dataExchangeMode_ = StreamAll;
        break;
    case 4:
        dataExchangeMode_ = BufferedLinear;
        break;
    case 8:
        dataExchangeMode_ = BufferedRing;
        break;
    default:
        dataExchangeMode_ = StreamLatest;
        break;
    }
}

void KSettings::CopyTo(KT850CycleSettings* cycleSettings) const
{
    if (cycleSettings == nullptr)
        return;
    // The filtered flags are passed as a whole and not merged here with those the cycle settings
    // already hold.
    cycleSettings->SetRequestedData(RequestedDataToCopy(requestedData_));
    cycleSettings->SetCyclePeriod(cyclePeriod_);
    cycleSettings->SetExposurePeriod(exposurePeriod_);
    cycleSettings->SetExposureActiveInterval(exposureActiveInterval_);
    cycleSettings->SetTimeInterpolationOffset(timeInterpolationOffset_);
    cycleSettings->SetMeasureMode(measureModeParameters_);
    for (int port = 0; port < kPorts; ++port)
        cycleSettings->SetPulsesToSendToStroberPort(static_cast<unsigned int>(port), markersOnPort_[port]);
    switch (dataExchangeMode_) {
    case StreamAll:
        cycleSettings->SetDataExchangeMode(1);
        break;
    case BufferedLinear:
        cycleSettings->SetDataExchangeMode(4);
        break;
    case BufferedRing:
        cycleSettings->SetDataExchangeMode(8);
        break;
    // StreamLatest is written as 2, as is a value outside the enum. A code that CopyFrom did not
    // know, such as 16, therefore comes back as 2 after a round trip.
    default:
        cycleSettings->SetDataExchangeMode(2);
        break;
    }
}
