#ifndef KDATAPIXELS_H
#define KDATAPIXELS_H

#include "KOrvaneAPIExport.h"

#include <cstdint>

class KT850CyclePixel;

// A view of the pixel windows that camera 0 of a controller read in the latest cycle
// (requested data 0x01): one exposure per marker, per exposure a window of each lens (0 to 2).
// The pixel addresses point into the client API's buffers, which each cycle overwrites in
// place: they stay valid until the facade initialises anew or a cycle brings another number of
// exposures (the record then makes its exposures anew), and until the facade ends. A view
// without a record, and an exposure the cycle does not have, answer 0 or null.
//
// The layout (one pointer) is part of the library's interface.
class K_ORVANEAPI_EXPORT KDataPixels {
public:
    KDataPixels();
    explicit KDataPixels(KT850CyclePixel* cycle);
    ~KDataPixels();
    KDataPixels& operator=(const KDataPixels& other);

    uint16_t GetCycleNumber() const;
    uint16_t GetNumberOfExposures() const;
    // Pixel windows carry no exposure period: always 0.
    uint32_t GetExposurePeriod() const;
    // Of exposure 0.
    uint16_t WindowSize(int l) const;
    uint32_t TimeStamp(int e) const;
    uint16_t FirstPixelIndex(int e, int l) const;
    uint32_t ExposureInterval(int e, int l) const;
    uint16_t MaxIntensity(int e, int l) const;
    uint16_t MinIntensity(int e, int l) const;
    uint32_t AverageIntensity(int e, int l) const;
    uint16_t MaxConvoluted(int e, int l) const;
    uint16_t MaxOutsideConvoluted(int e, int l) const;
    uint32_t AverageConvoluted(int e, int l) const;
    // Pixel windows carry no time of measurement: always 0.
    uint32_t TimeOfMeasurement(int e, int l);
    // The window's first pixel value; FirstPixel is the same address.
    uint16_t* Pixels(int e, int l) const;
    uint16_t* FirstPixel(int e, int l) const;
    // The window's last pixel value; null for an empty window.
    uint16_t* LastPixel(int e, int l) const;
    // 1 when the lens's error code is below 1000; for the exposure, when all three lenses are.
    int IsValid(int e, int l) const;
    int IsValid(int e) const;
    // 1 when the lens's error code is 0.
    int IsVisible(int e, int l) const;
    uint16_t GetLastError(int e, int l) const;

private:
    KT850CyclePixel* cycle_;
};

#endif
