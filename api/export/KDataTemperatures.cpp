#include "api/export/KDataTemperatures.h"

#include "api/data/KT850CameraTemperature.h"
#include "api/export/KOrvaneAPIErrors.h"
#include "error/KErrorReport.h"

KDataTemperatures::KDataTemperatures() : temperatures_(nullptr) {}

KDataTemperatures::KDataTemperatures(KT850CameraTemperature* temperatures) : temperatures_(temperatures) {}

KDataTemperatures::~KDataTemperatures() = default;

KDataTemperatures& KDataTemperatures::operator=(const KDataTemperatures& other)
{
    temperatures_ = other.temperatures_;
    return *this;
}

int KDataTemperatures::GetSensorTemperature(float* temperature, int sensor) const
{
    if (temperatures_ == nullptr || temperature == nullptr) {
        K_ROOT_ERROR(kErrorOrvaneAPIInvalidArgument);
        return 1;
    }
    return temperatures_->GetSensorTemperature(temperature, sensor) == 0 ? 0 : 1;
}
