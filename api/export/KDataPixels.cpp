/*
 * Gives access to the pixel record of a cycle through one borrowed pointer, which assignment
 * shares and destruction leaves alone. Most readings take an exposure index and a lens index and
 * go through PerLens, which finds the exposure and calls the getter it was handed. Without a cycle
 * or exposure the numbers come back as 0 and the pixel pointers as null.
 */
#include "api/export/KDataPixels.h"

#include "api/data/KT850CyclePixel.h"

namespace {

// Exposure e of the cycle, or null without a cycle or outside its exposures.
const KT850ExposurePixel* Exposure(const KT850CyclePixel* cycle, int e)
{
    return cycle != nullptr ? cycle->GetExposure(e) : nullptr;
}

// The getter's return type sets T, so one template serves numbers and pointers alike: T() is 0 for
// uint16_t and null for uint16_t*. The exposure is tested before the getter is called on it, and l
// is passed on unchanged.
template <class T>
T PerLens(const KT850CyclePixel* cycle, int e, int l, T (KT850ExposurePixel::*getter)(int) const)
{
    const KT850ExposurePixel* exposure = Exposure(cycle, e);
    return exposure != nullptr ? (exposure->*getter)(l) : T();
}

}

KDataPixels::KDataPixels() : cycle_(nullptr) {}

KDataPixels::KDataPixels(KT850CyclePixel* cycle) : cycle_(cycle) {}

KDataPixels::~KDataPixels() = default;

KDataPixels& KDataPixels::operator=(const KDataPixels& other)
{
    cycle_ = other.cycle_;
    return *this;
}

uint16_t KDataPixels::GetCycleNumber() const
{
    return cycle_ != nullptr ? cycle_->GetCycleNumber() : 0;
}

uint16_t KDataPixels::GetNumberOfExposures() const
{
    return cycle_ != nullptr ? cycle_->GetNumberOfExposures() : 0;
}

uint32_t KDataPixels::GetExposurePeriod() const
{
    return 0;
}

// Takes no exposure index: the size is read from exposure 0 and stands for the lens in the whole
// cycle. If that exposure is missing, the answer is 0.
uint16_t KDataPixels::WindowSize(int l) const
{
    return PerLens(cycle_, 0, l, &KT850ExposurePixel::GetWindowSize);
}

uint32_t KDataPixels::TimeStamp(int e) const
{
    const KT850ExposurePixel* exposure = Exposure(cycle_, e);
    return exposure != nullptr ? exposure->GetTimeStamp() : 0;
}

uint16_t KDataPixels::FirstPixelIndex(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetFirstPixelIndex);
}

uint32_t KDataPixels::ExposureInterval(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetExposureInterval);
}

uint16_t KDataPixels::MaxIntensity(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetMaxIntensity);
}

uint16_t KDataPixels::MinIntensity(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetMinIntensity);
}

uint32_t KDataPixels::AverageIntensity(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetAverageIntensity);
}

uint16_t KDataPixels::MaxConvoluted(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetMaxConvoluted);
}

uint16_t KDataPixels::MaxOutsideConvoluted(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetMaxOutsideConvoluted);
}

uint32_t KDataPixels::AverageConvoluted(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetAverageConvoluted);
}

uint32_t KDataPixels::TimeOfMeasurement(int, int)
{
    return 0;
}

// T is a pointer type here, so a missing cycle or exposure gives null, and the caller has to test
// for it before reading pixels.
uint16_t* KDataPixels::Pixels(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetPixels);
}

// The first pixel is the start of the block that Pixels returns, with the same null answer.
uint16_t* KDataPixels::FirstPixel(int e, int l) const
{
    return Pixels(e, l);
}

uint16_t* KDataPixels::LastPixel(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetLastPixel);
}

int KDataPixels::IsValid(int e, int l) const
{
    // The cast names the form of IsValid that takes a lens index; the overload below, for a whole
    // exposure, calls it without one.
    return PerLens(cycle_, e, l, static_cast<int (KT850ExposurePixel::*)(int) const>(&KT850ExposurePixel::IsValid));
}

int KDataPixels::IsValid(int e) const
{
    const KT850ExposurePixel* exposure = Exposure(cycle_, e);
    return exposure != nullptr ? exposure->IsValid() : 0;
}

int KDataPixels::IsVisible(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::IsVisible);
}

// A missing cycle or exposure also answers 0, so a 0 alone does not show that the exposure exists.
uint16_t KDataPixels::GetLastError(int e, int l) const
{
    return PerLens(cycle_, e, l, &KT850ExposurePixel::GetLastError);
}
