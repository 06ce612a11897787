#include "api/export/KData6D.h"

#include "api/data/KCycle6D.h"
#include "geometry/FrameOrientation.h"

KData6D::KData6D() = default;

KData6D::KData6D(KCycle6D* cycle) : KData(cycle) {}

KData6D::~KData6D()
{
    cycleData_ = nullptr;
}

KData6D& KData6D::operator=(const KData6D& other)
{
    KData::operator=(other);
    return *this;
}

// The base's assignment can hand this view a marker cycle: that one is no pose and is
// answered like no record at all.
const KCycle6D* KData6D::Cycle() const
{
    return KCycleDataAs<KCycle6D>(cycleData_);
}

bool KData6D::GetProbeWRTCamera(double* pose) const
{
    const KCycle6D* cycle = Cycle();
    if (pose == nullptr || cycle == nullptr)
        return false;
    const FltMatrix& frame = cycle->GetPose();
    if (frame.GetNumberOfRows() < 4 || frame.GetNumberOfColumns() < 4)
        return false;
    double quaternion[4];
    RotationMatrixToQuaternion(frame, quaternion);
    for (int i = 0; i < 3; ++i)
        pose[i] = frame(i, 3);
    for (int i = 0; i < 4; ++i)
        pose[3 + i] = quaternion[i];
    return true;
}

uint16_t KData6D::GetFieldOfViewZone() const
{
    const KCycle6D* cycle = Cycle();
    return cycle != nullptr ? cycle->GetFieldOfViewZone() : 0;
}
