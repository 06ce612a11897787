/*
 * Fixes at construction which parts a controller's buffered cycle has, and from them its size.
 * Encode and Decode pass the stored mask and flags to the shared walk over the parts and put their
 * own code above a failure. GetEncodedSize takes the same walk with the pixel cycle swapped for a
 * private one. The parts point at the proxy's objects, so the element is usable only as long as
 * those live.
 */
#include "api/driver/KCycleDataBufferElement.h"

#include "api/data/KT850CyclePixel.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "api/settings/KT850SensorSettings.h"
#include "error/KErrorReport.h"
#include "probe/core/KSystemInfoController.h"

#include <algorithm>

KCycleDataBufferElement::KCycleDataBufferElement(const KT850DriverProxy& proxy, int controller)
{
    const KSystemInfoController* record = proxy.GetSystemInfoDriver().GetController(controller);
    // Without a record the mask is 0, which leaves the controller's cycle object as the only part.
    cameraMask_ = record ? record->GetConnectedCameras() : 0;
    const KT850CycleSettings* cycleSettings = proxy.GetCycleSettings();
    requestedData_ = cycleSettings ? cycleSettings->GetRequestedData() : 0;

    parts_.cycle = proxy.GetCycleObject(controller);
    parts_.centroid = proxy.GetCycleCentroid(controller, 0);
    parts_.pixel = proxy.GetCyclePixel(controller, 0);
    parts_.temperature = proxy.GetCameraTemperature(controller, 0);

    const uint32_t markers = cycleSettings ? cycleSettings->GetNumberOfMarkers() : 0;
    // The count is capped before it is narrowed: 65536 markers would otherwise turn into 0 and
    // size the pixel part as empty.
    sizingPixel_ = std::make_unique<KT850CyclePixel>(static_cast<uint16_t>(std::min<uint32_t>(markers, 0xFFFF)));
    const KT850CameraSettings* cameraSettings = proxy.GetCameraSettings();
    for (int e = 0; e < sizingPixel_->GetNumberOfExposures(); ++e) {
        KT850ExposurePixel::PixelBuffer* buffer = sizingPixel_->GetExposure(e)->GetPixelBuffer();
        for (int lens = 0; lens < KT850ExposurePixel::kLenses; ++lens)
            buffer->windows[lens].header.windowSize = WindowPixels(cameraSettings, lens);
    }
}

uint16_t KCycleDataBufferElement::WindowPixels(const KT850CameraSettings* cameraSettings, int lens)
{
    constexpr uint16_t kDefault = KT850ExposurePixel::kDefaultWindowSize;
    const KT850SensorSettings* sensor = cameraSettings ? cameraSettings->GetSensorSettings(lens) : nullptr;
    // Missing camera settings and a missing sensor end up here as well, sized like a lens that
    // selects its own window.
    if (!sensor || sensor->GetAutoWindowSelection())
        return kDefault;
    const uint16_t size = sensor->GetWindowSize();
    return size == 0 || size > KT850ExposurePixel::kMaxWindowPixels ? kDefault : size;
}

KCycleDataBufferElement::~KCycleDataBufferElement() = default;

int KCycleDataBufferElement::Encode(KMessageWriter& writer) const
{
    if (parts_.Encode(writer, cameraMask_, requestedData_) != 0)
        return K_CASCADE_ERROR(kErrorEncode);
    return 0;
}

int KCycleDataBufferElement::Decode(KMessageReader& reader)
{
    if (parts_.Decode(reader, cameraMask_, requestedData_) != 0)
        return K_CASCADE_ERROR(kErrorDecode);
    return 0;
}

uint16_t KCycleDataBufferElement::GetEncodedSize() const
{
    // The copy duplicates pointers only, so swapping its pixel part leaves the one Decode writes
    // into untouched.
    KControllerCycleParts sizing = parts_;
    // Without a pixel object Decode skips that part, so it must not be counted here either.
    sizing.pixel = parts_.pixel ? sizingPixel_.get() : nullptr;
    const std::size_t size = sizing.BodyLength(cameraMask_, requestedData_);
    // A plain cast would turn 70000 into 4464, which looks like a usable size; 65535 is above the
    // batch limit, so the buffer refuses it.
    return size > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(size);
}
