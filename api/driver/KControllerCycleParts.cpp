#include "api/driver/KControllerCycleParts.h"

#include "api/data/KCycleData.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"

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
    ForEachPart(*this, cameraMask, flags, [&length](KMessage& part) {
        length += part.BodyLength();
        return 0;
    });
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
