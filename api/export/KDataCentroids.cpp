/*
 * Answers each reading from the cycle record at the moment of the call, so nothing is cached in
 * the view. Readings of a whole exposure look it up through Exposure, and readings of one lens go
 * through PerLens with a member pointer to the wanted getter, which keeps the null handling in one
 * place. The record is borrowed: assignment makes two views share it, and destruction leaves it
 * alone.
 */
#include "api/export/KDataCentroids.h"

#include "api/data/KT850CycleCentroid.h"

namespace {

// Exposure e of the cycle, or null without a cycle or outside its exposures.
const KT850ExposureCentroid* Exposure(const KT850CycleCentroid* cycle, int e)
{
    // The range of e is left to GetExposure, so callers must test the result for null before using
    // it.
    return cycle != nullptr ? cycle->GetExposure(e) : nullptr;
}

// T follows from the getter's return type, and T() is its zero: 0 for the integers, 0.0f for the
// centroids.
template <class T>
T PerLens(const KT850CycleCentroid* cycle, int e, int l, T (KT850ExposureCentroid::*getter)(int) const)
{
    const KT850ExposureCentroid* exposure = Exposure(cycle, e);
    return exposure != nullptr ? (exposure->*getter)(l) : T();
}

}

KDataCentroids::KDataCentroids() : cycle_(nullptr) {}

KDataCentroids::KDataCentroids(KT850CycleCentroid* cycle) : cycle_(cycle) {}

KDataCentroids::~KDataCentroids() = default;

KDataCentroids& KDataCentroids::operator=(const KDataCentroids& other)
{
    cycle_ = other.cycle_;
    return *this;
}

uint16_t KDataCentroids::GetCycleNumber() const
{
    return cycle_ != nullptr ? cycle_->GetCycleNumber() : 0;
}

uint16_t KDataCentroids::GetNumberOfExposures() const
{
    return cycle_ != nullptr ? cycle_->GetNumberOfExposures() : 0;
}

int KDataCentroids::IsValid() const
{
    return cycle_ != nullptr ? cycle_->IsValid() : 0;
}

uint32_t KDataCentroids::GetExposurePeriod(int e) const
{
    const KT850ExposureCentroid* exposure = Exposure(cycle_, e);
    return exposure != nullptr ? exposure->GetExposurePeriod() : 0;
}

uint32_t KDataCentroids::GetTimeStamp(int e) const
{
    const KT850ExposureCentroid* exposure = Exposure(cycle_, e);
    return exposure != nullptr ? exposure->GetTimeStamp() : 0;
}

uint16_t KDataCentroids::GetMaxIntensity(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposureCentroid::GetMaxIntensity);
}

uint16_t KDataCentroids::GetMinIntensity(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposureCentroid::GetMinIntensity);
}

// The fallback 0 is also the code of a lens that saw the marker. IsVisible tells the two apart,
// since it answers 0 when the cycle or exposure is missing.
uint16_t KDataCentroids::GetLastError(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposureCentroid::GetLastError);
}

int KDataCentroids::IsVisible(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposureCentroid::IsVisible);
}

float KDataCentroids::GetCentroid(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposureCentroid::GetCentroid);
}

float KDataCentroids::GetCentroidStdDev(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposureCentroid::GetCentroidStdDev);
}

unsigned char KDataCentroids::GetCentroidVisible(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposureCentroid::GetCentroidVisible);
}

uint32_t KDataCentroids::GetTimeOfMeasurement(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposureCentroid::GetTimeOfMeasurement);
}
