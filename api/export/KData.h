#ifndef KDATA_H
#define KDATA_H

#include "KOrvaneAPIExport.h"

#include <cstdint>

class KCycleData;

// A view of one controller's cycle record, which the client API owns and overwrites with each
// new cycle: the view always shows the latest cycle. The facade hands out a KData6D or a
// KDataXYZ as this base, by the data the application asked for. A view without a record
// answers 0.
//
// The layout (one pointer) is part of the library's interface.
class K_ORVANEAPI_EXPORT KData {
public:
    KData();
    explicit KData(KCycleData* cycleData);
    ~KData();
    // Shows the other view's record.
    KData& operator=(const KData& other);

    uint16_t GetCycleNumber() const;

protected:
    KCycleData* cycleData_;
};

#endif
