// The measurement records the client API decodes from the measuring driver's data: cycle
// number, pose (6D) and marker (XYZ) cycles with their markers, camera temperatures, centroid
// and pixel exposures and their cycles. Each body decoded is checked by the family's rules
// (fuzz_body.h), and a decoded record is then read the way an application reads it.
//
// What a body cannot say: a cycle without exposures writes only its head and fails, and a
// pixel window of 0 or more than 2048 pixels is sent as 40. Such records are only checked to
// encode stably.
//
// Input: a byte choosing the record, then bodies (a 16-bit length and the bytes each).

#include "api/data/KCycle6D.h"
#include "api/data/KCycleData.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/data/KT850ExposureCentroid.h"
#include "api/data/KT850ExposurePixel.h"
#include "api/settings/KMarker.h"
#include "fuzz_body.h"

#include <cstdint>
#include <vector>

namespace {

bool WindowsTravel(const KT850ExposurePixel& exposure)
{
    for (int lens = 0; lens < KT850ExposurePixel::kLenses; ++lens) {
        const uint16_t size = exposure.GetWindowSize(lens);
        if (size == 0 || size > KT850ExposurePixel::kMaxWindowPixels)
            return false;
    }
    return true;
}

// The last pixel an application reads lies inside the window, and the window inside the buffer.
void ReadWindows(const KT850ExposurePixel& exposure)
{
    for (int lens = -1; lens <= KT850ExposurePixel::kLenses; ++lens) {
        const uint16_t* last = exposure.GetLastPixel(lens);
        if (last == nullptr)
            continue;
        const uint16_t size = exposure.GetWindowSize(lens);
        fuzz::Check(size >= 1 && size <= KT850ExposurePixel::kMaxWindowPixels && last - exposure.GetPixels(lens) == size - 1,
                    "the last pixel lies outside its window");
        exposure.IsValid(lens);
        exposure.IsVisible(lens);
    }
}

bool CycleWindowsTravel(const KMessage& message, bool)
{
    const KT850CyclePixel& cycle = static_cast<const KT850CyclePixel&>(message);
    for (int e = 0; e < cycle.GetNumberOfExposures(); ++e)
        if (!WindowsTravel(*cycle.GetExposure(e)))
            return false;
    return true;
}

void ReadCycleWindows(KMessage& message)
{
    const KT850CyclePixel& cycle = static_cast<KT850CyclePixel&>(message);
    for (int e = 0; e < cycle.GetNumberOfExposures(); ++e)
        ReadWindows(*cycle.GetExposure(e));
}

void ReadPose(KMessage& message)
{
    const FltMatrix& pose = static_cast<KCycle6D&>(message).GetPose();
    fuzz::Check(pose.GetNumberOfRows() == 4 && pose.GetNumberOfColumns() == 4 && pose(3, 0) == 0 && pose(3, 1) == 0
                    && pose(3, 2) == 0 && pose(3, 3) == 1,
                "a decoded pose is not homogeneous");
}

void ReadMarkers(KMessage& message)
{
    const KCycleXYZ& cycle = static_cast<KCycleXYZ&>(message);
    for (int i = 0; i < cycle.GetNumberOfMarkers(); ++i)
        fuzz::Check(cycle.GetMarker(i)->GetPosition()->GetNumberOfElements() == 4, "a marker has no position");
    fuzz::Check(cycle.GetMarker(cycle.GetNumberOfMarkers()) == nullptr, "a marker past the count is handed out");
}

const std::vector<fuzz::BodyKind>& Kinds()
{
    using fuzz::Kind;
    using fuzz::Make;
    static const std::vector<fuzz::BodyKind> kinds = {
        Kind(Make<KCycleData>(), true),
        Kind(Make<KCycle6D>(), true, ReadPose),
        Kind(Make<KCycleXYZ>(), true, ReadMarkers),
        Kind(Make<KMarker>(), true),
        Kind(Make<KT850CameraTemperature>(), true),
        Kind(Make<KT850ExposureCentroid>(), true),
        Kind(Make<KT850CycleCentroid>(), true, nullptr,
             [](const KMessage& m, bool) { return static_cast<const KT850CycleCentroid&>(m).GetNumberOfExposures() > 0; }),
        Kind(Make<KT850ExposurePixel>(), false, [](KMessage& m) { ReadWindows(static_cast<KT850ExposurePixel&>(m)); },
             [](const KMessage& m, bool) { return WindowsTravel(static_cast<const KT850ExposurePixel&>(m)); }),
        Kind(Make<KT850CyclePixel>(), false, ReadCycleWindows, CycleWindowsTravel),
    };
    return kinds;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::DecodeSelected(Kinds(), data, size);
    return 0;
}
