#ifndef KDATACENTROIDS_H
#define KDATACENTROIDS_H

#include "KOrvaneAPIExport.h"

#include <cstdint>

class KT850CycleCentroid;

// A view of the centroids that camera 0 of a controller measured in the latest cycle
// (requested data 0x04): one exposure per marker, three lenses (0 to 2) per exposure. A view
// without a record, and an exposure the cycle does not have, answer 0.
//
// The layout (one pointer) is part of the library's interface.
class K_ORVANEAPI_EXPORT KDataCentroids {
public:
    KDataCentroids();
    explicit KDataCentroids(KT850CycleCentroid* cycle);
    ~KDataCentroids();
    KDataCentroids& operator=(const KDataCentroids& other);

    uint16_t GetCycleNumber() const;
    uint16_t GetNumberOfExposures() const;
    int IsValid() const;
    uint32_t GetExposurePeriod(int e) const;
    uint32_t GetTimeStamp(int e) const;
    uint16_t GetMaxIntensity(int e, int l) const;
    uint16_t GetMinIntensity(int e, int l) const;
    // The error code the driver reported for the lens; 0 when the lens saw the marker.
    uint16_t GetLastError(int e, int l) const;
    // 1 when the lens's error code is 0.
    int IsVisible(int e, int l) const;
    float GetCentroid(int e, int l) const;
    float GetCentroidStdDev(int e, int l) const;
    unsigned char GetCentroidVisible(int e, int l) const;
    uint32_t GetTimeOfMeasurement(int e, int l) const;

private:
    KT850CycleCentroid* cycle_;
};

#endif
