#ifndef KDATAXYZ_H
#define KDATAXYZ_H

#include "KData.h"
#include "KOrvaneAPIExport.h"

class KCycleXYZ;

// A view of a controller's marker positions (requested data 0x10 without 0x20).
class K_ORVANEAPI_EXPORT KDataXYZ : public KData {
public:
    KDataXYZ();
    explicit KDataXYZ(KCycleXYZ* cycle);
    ~KDataXYZ();
    KDataXYZ& operator=(const KDataXYZ& other);

    int GetNumberOfMarkers() const;
    // Marker i's position; false, with nothing written, for a marker the cycle does not have,
    // a null output or without a marker record.
    bool GetPosition(int i, double* x, double* y, double* z) const;

private:
    const KCycleXYZ* Cycle() const;
};

#endif
