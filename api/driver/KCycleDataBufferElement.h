#ifndef KCYCLEDATABUFFERELEMENT_H
#define KCYCLEDATABUFFERELEMENT_H

#include "api/driver/KControllerCycleParts.h"

#include <cstdint>
#include <memory>

class KMessageReader;
class KMessageWriter;
class KT850CameraSettings;
class KT850DriverProxy;

// How one buffered cycle of one controller is laid out: as the controller's share of a
// streamed cycle (KControllerCycleParts) for the camera mask the driver reported and the
// requested data of the proxy's cycle settings, both as they were when the element was made.
//
// Decoding writes into the proxy's objects; the element's own pixel cycle, one exposure per
// marker with the window sizes of the camera settings (40 pixels for a lens that selects its
// window itself), serves only to size the pixel part.
class KCycleDataBufferElement {
public:
    static constexpr int kErrorEncode = 12802;
    static constexpr int kErrorDecode = 12803;

    KCycleDataBufferElement(const KT850DriverProxy& proxy, int controller);
    virtual ~KCycleDataBufferElement();
    KCycleDataBufferElement(const KCycleDataBufferElement&) = delete;
    KCycleDataBufferElement& operator=(const KCycleDataBufferElement&) = delete;

    // 0 or 12802 / 12803 above the failing part's entries.
    virtual int Encode(KMessageWriter& writer) const;
    virtual int Decode(KMessageReader& reader);

    // The bytes of one buffered cycle; 65535 for every size beyond 16 bits.
    virtual uint16_t GetEncodedSize() const;

    // The pixels a window of the lens carries under the camera settings (null: none): 40 for
    // a lens that selects its window itself, else its window size, sent as 40 when that is
    // 0 or above 2048.
    static uint16_t WindowPixels(const KT850CameraSettings* cameraSettings, int lens);

private:
    KControllerCycleParts parts_;
    uint16_t cameraMask_ = 0;
    uint16_t requestedData_ = 0;
    std::unique_ptr<KT850CyclePixel> sizingPixel_;
};

#endif
