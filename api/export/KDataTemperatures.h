#ifndef KDATATEMPERATURES_H
#define KDATATEMPERATURES_H

#include "KOrvaneAPIExport.h"

class KT850CameraTemperature;

// A view of the eight sensor temperatures that camera 0 of a controller reported with the
// latest cycle (requested data 0x08); -9999.0 each before the first.
//
// The layout (one pointer) is part of the library's interface.
class K_ORVANEAPI_EXPORT KDataTemperatures {
public:
    KDataTemperatures();
    explicit KDataTemperatures(KT850CameraTemperature* temperatures);
    ~KDataTemperatures();
    KDataTemperatures& operator=(const KDataTemperatures& other);

    // *temperature = the temperature of sensor 0 to 7, and 0. 1 for another sensor (8100), and
    // for a null output or a view without a record (92103); the reason is in the calling
    // thread's error tree.
    int GetSensorTemperature(float* temperature, int sensor) const;

private:
    KT850CameraTemperature* temperatures_;
};

#endif
