#include "api/export/KDataTemperatures.h"

#include "api/data/KT850CameraTemperature.h"
#include "api/export/KOrvaneAPIErrors.h"
#include "error/KErrorReport.h"
#include "error/KErrorTreeCall.h"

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
    // The record's 8100 for a sensor out of range is a cascade entry: on its own it would
    // stand above whatever an earlier call left.
    KErrorTreeCall call;
    if (temperatures_ == nullptr || temperature == nullptr) {
        K_ROOT_ERROR(kErrorOrvaneAPIInvalidArgument);
        return call.Result(1);
    }
    return call.Result(temperatures_->GetSensorTemperature(temperature, sensor) == 0 ? 0 : 1);
}
