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

const std::vector<fuzz::BodyKind>& Kinds()
{
    static const std::vector<fuzz::BodyKind> kinds = [] {
        std::vector<fuzz::BodyKind> made;
        const auto add = [&made](std::function<fuzz::MessagePtr()> make, bool keepsOnFailure,
                                 std::function<bool(const KMessage&, bool)> holds = nullptr,
                                 std::function<void(KMessage&)> use = nullptr) {
            fuzz::BodyKind kind;
            kind.make = std::move(make);
            kind.keepsOnFailure = keepsOnFailure;
            kind.holdsWhatWasRead = std::move(holds);
            kind.use = std::move(use);
            made.push_back(kind);
        };
        add(fuzz::Make<KCycleData>(), true);
        add(fuzz::Make<KCycle6D>(), true, nullptr, [](KMessage& m) {
            const FltMatrix& pose = static_cast<KCycle6D&>(m).GetPose();
            fuzz::Check(pose.GetNumberOfRows() == 4 && pose.GetNumberOfColumns() == 4 && pose(3, 0) == 0 && pose(3, 1) == 0
                            && pose(3, 2) == 0 && pose(3, 3) == 1,
                        "a decoded pose is not homogeneous");
        });
        add(fuzz::Make<KCycleXYZ>(), true, nullptr, [](KMessage& m) {
            const KCycleXYZ& cycle = static_cast<KCycleXYZ&>(m);
            for (int i = 0; i < cycle.GetNumberOfMarkers(); ++i)
                fuzz::Check(cycle.GetMarker(i)->GetPosition()->GetNumberOfElements() == 4, "a marker has no position");
            fuzz::Check(cycle.GetMarker(cycle.GetNumberOfMarkers()) == nullptr, "a marker past the count is handed out");
        });
        add(fuzz::Make<KMarker>(), true);
        add(fuzz::Make<KT850CameraTemperature>(), true);
        add(fuzz::Make<KT850ExposureCentroid>(), true);
        add(fuzz::Make<KT850CycleCentroid>(), true,
            [](const KMessage& m, bool) { return static_cast<const KT850CycleCentroid&>(m).GetNumberOfExposures() > 0; });
        add(fuzz::Make<KT850ExposurePixel>(), false,
            [](const KMessage& m, bool) { return WindowsTravel(static_cast<const KT850ExposurePixel&>(m)); },
            [](KMessage& m) { ReadWindows(static_cast<KT850ExposurePixel&>(m)); });
        add(fuzz::Make<KT850CyclePixel>(), false,
            [](const KMessage& m, bool) {
                const KT850CyclePixel& cycle = static_cast<const KT850CyclePixel&>(m);
                for (int e = 0; e < cycle.GetNumberOfExposures(); ++e)
                    if (!WindowsTravel(*cycle.GetExposure(e)))
                        return false;
                return true;
            },
            [](KMessage& m) {
                const KT850CyclePixel& cycle = static_cast<KT850CyclePixel&>(m);
                for (int e = 0; e < cycle.GetNumberOfExposures(); ++e)
                    ReadWindows(*cycle.GetExposure(e));
            });
        return made;
    }();
    return kinds;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::ClearErrors();
    fuzz::DecodeSelected(Kinds(), data, size);
    return 0;
}
