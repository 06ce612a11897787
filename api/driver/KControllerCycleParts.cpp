/*
 * Sizes, reads and writes one controller's share of a cycle. BodyLength, Decode and Encode share a
 * single walk over the parts, so they agree on which parts are present and in what order.
 * LayoutLength works out a size from marker and pixel counts by the flags and the mask alone,
 * without looking at the part pointers, so a part that is asked for but has no object still counts
 * there. A new part has to be added to both the walk and LayoutLength.
 */
#include "api/driver/KControllerCycleParts.h"

#include "api/data/KCycle6D.h"
#include "api/data/KCycleData.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/data/KT850ExposureCentroid.h"
#include "api/settings/KMarker.h"

namespace {

// The camera parts in wire order, each with the flag that asks for it.
template <class Visit>
int ForEachPart(const KControllerCycleParts& parts, uint16_t cameraMask, uint16_t flags, Visit visit)
{
    if (parts.cycle) {
        const int result = visit(*parts.cycle);
        if (result != 0)
            return result;
    }
    if ((cameraMask & 1) == 0)
        return 0;
    // A part not asked for and a part without an object both become null here, and the loop skips
    // them. Flags 0x05 visit the centroid, then the pixel part, and pass over the temperature.
    KMessage* const camera[] = {(flags & KControllerCycleParts::kCentroids) ? parts.centroid : nullptr,
                                (flags & KControllerCycleParts::kPixels) ? parts.pixel : nullptr,
                                (flags & KControllerCycleParts::kTemperatures) ? parts.temperature : nullptr};
    for (KMessage* part : camera) {
        if (!part)
            continue;
        const int result = visit(*part);
        if (result != 0)
            return result;
    }
    return 0;
}

}

std::size_t KControllerCycleParts::BodyLength(uint16_t cameraMask, uint16_t flags) const
{
    std::size_t length = 0;
    // The visitor returns 0 each time, so the walk cannot end early and the sum covers each part
    // present.
    ForEachPart(*this, cameraMask, flags, [&length](KMessage& part) {
        length += part.BodyLength();
        return 0;
    });
    return length;
}

uint64_t KControllerCycleParts::LayoutLength(uint16_t cameraMask, uint16_t flags, uint32_t markers,
                                             const uint16_t (&windowPixels)[3])
{
    // The marker, centroid and pixel cycles begin with their count and the cycle number.
    constexpr uint64_t kCycleHead = 4;
    // The marker count is multiplied in 64 bits, because a 32-bit product could wrap for a large
    // count.
    uint64_t length = (flags & kPose) ? KCycle6D::kBodyLength : kCycleHead + uint64_t {KMarker::kBodyLength} * markers;
    if ((cameraMask & 1) == 0)
        return length;
    if (flags & kCentroids)
        length += kCycleHead + uint64_t {KT850ExposureCentroid::kBodyLength} * markers;
    if (flags & kPixels) {
        // A pixel takes two bytes: three windows of 40 pixels add 240 bytes per marker to the
        // minimum body.
        const uint64_t exposure = KT850ExposurePixel::kMinBodyLength
                                  + 2 * (uint64_t {windowPixels[0]} + windowPixels[1] + windowPixels[2]);
        length += kCycleHead + exposure * markers;
    }
    if (flags & kTemperatures)
        length += KT850CameraTemperature::kBodyLength;
    return length;
}

int KControllerCycleParts::Decode(KMessageReader& reader, uint16_t cameraMask, uint16_t flags) const
{
    return ForEachPart(*this, cameraMask, flags, [&reader](KMessage& part) { return part.Decode(reader); });
}

int KControllerCycleParts::Encode(KMessageWriter& writer, uint16_t cameraMask, uint16_t flags) const
{
    return ForEachPart(*this, cameraMask, flags, [&writer](KMessage& part) { return part.Encode(writer); });
}
