#ifndef KDATA6D_H
#define KDATA6D_H

#include "KData.h"
#include "KOrvaneAPIExport.h"

#include <cstdint>

class KCycle6D;

// A view of a controller's probe pose (requested data 0x20).
class K_ORVANEAPI_EXPORT KData6D : public KData {
public:
    KData6D();
    explicit KData6D(KCycle6D* cycle);
    ~KData6D();
    KData6D& operator=(const KData6D& other);

    // Seven values into pose: the translation tx, ty, tz, then the rotation as the quaternion
    // qx, qy, qz, qw with qw not negative. Before the first cycle the translation is -99999.0
    // and the rotation the identity. False, with nothing written, for a null pose or without a
    // pose record.
    bool GetProbeWRTCamera(double* pose) const;
    uint16_t GetFieldOfViewZone() const;

private:
    const KCycle6D* Cycle() const;
};

#endif
