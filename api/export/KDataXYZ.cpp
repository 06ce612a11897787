#include "api/export/KDataXYZ.h"

#include "api/data/KCycleXYZ.h"

KDataXYZ::KDataXYZ() = default;

KDataXYZ::KDataXYZ(KCycleXYZ* cycle) : KData(cycle) {}

KDataXYZ::~KDataXYZ()
{
    cycleData_ = nullptr;
}

KDataXYZ& KDataXYZ::operator=(const KDataXYZ& other)
{
    KData::operator=(other);
    return *this;
}

// The base's assignment can hand this view a pose cycle: that one has no markers and is
// answered like no record at all.
const KCycleXYZ* KDataXYZ::Cycle() const
{
    return KCycleDataAs<KCycleXYZ>(cycleData_);
}

int KDataXYZ::GetNumberOfMarkers() const
{
    const KCycleXYZ* cycle = Cycle();
    return cycle != nullptr ? cycle->GetNumberOfMarkers() : 0;
}

bool KDataXYZ::GetPosition(int i, double* x, double* y, double* z) const
{
    const KCycleXYZ* cycle = Cycle();
    const KMarker* marker = cycle != nullptr ? cycle->GetMarker(i) : nullptr;
    const FltMatrix* position = marker != nullptr ? marker->GetPosition() : nullptr;
    if (position == nullptr || position->GetNumberOfElements() < 3 || x == nullptr || y == nullptr || z == nullptr)
        return false;
    *x = *marker->GetPositionElement(0);
    *y = *marker->GetPositionElement(1);
    *z = *marker->GetPositionElement(2);
    return true;
}
