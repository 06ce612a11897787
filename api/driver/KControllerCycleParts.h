#ifndef KCONTROLLERCYCLEPARTS_H
#define KCONTROLLERCYCLEPARTS_H

#include <cstddef>
#include <cstdint>

class KCycleData;
class KMessageReader;
class KMessageWriter;
class KT850CameraTemperature;
class KT850CycleCentroid;
class KT850CyclePixel;

// One controller's share of a cycle as the measuring driver sends it, streamed or buffered:
// the body of the controller's cycle object, then, only when bit 0 of its camera mask is set
// (camera 0 is the one camera a controller has), the bodies of camera 0's centroid cycle
// (flag 0x04), pixel cycle (0x01) and temperature record (0x08), in that order. A part is on
// the wire only when its object is there, on both sides.
//
// The parts are referenced, never owned: they are the driver proxy's objects, and decoding
// writes into them in place.
struct KControllerCycleParts {
    static constexpr uint16_t kPixels = 0x01;
    static constexpr uint16_t kCentroids = 0x04;
    static constexpr uint16_t kTemperatures = 0x08;
    static constexpr uint16_t kPose = 0x20;

    KCycleData* cycle = nullptr;
    KT850CycleCentroid* centroid = nullptr;
    KT850CyclePixel* pixel = nullptr;
    KT850CameraTemperature* temperature = nullptr;

    // The bytes the parts take for this mask and these requested-data flags.
    std::size_t BodyLength(uint16_t cameraMask, uint16_t flags) const;

    // The bytes the parts that the flags ask for take when they are laid out for this many
    // markers, without making them: a 6D cycle when the flags hold kPose, else one of the
    // markers; one exposure per marker in the camera parts, and in each pixel exposure lens
    // windows of the given pixels.
    static uint64_t LayoutLength(uint16_t cameraMask, uint16_t flags, uint32_t markers,
                                 const uint16_t (&windowPixels)[3]);

    // 0, or the code of the first part that failed; the parts before it keep what they took.
    int Decode(KMessageReader& reader, uint16_t cameraMask, uint16_t flags) const;
    int Encode(KMessageWriter& writer, uint16_t cameraMask, uint16_t flags) const;
};

#endif
