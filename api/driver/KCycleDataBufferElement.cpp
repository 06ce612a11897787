#include "api/driver/KCycleDataBufferElement.h"

#include "api/data/KT850CyclePixel.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "api/settings/KT850SensorSettings.h"
#include "error/KErrorReport.h"
#include "probe/core/KSystemInfoController.h"

#include <algorithm>

namespace {

// A lens that selects its window itself sends this many pixels.
constexpr uint16_t kAutoWindowPixels = 40;

}

KCycleDataBufferElement::KCycleDataBufferElement(const KT850DriverProxy& proxy, int controller)
{
    const KSystemInfoController* record = proxy.GetSystemInfoDriver().GetController(controller);
    cameraMask_ = record ? record->GetConnectedCameras() : 0;
    const KT850CycleSettings* cycleSettings = proxy.GetCycleSettings();
    requestedData_ = cycleSettings ? cycleSettings->GetRequestedData() : 0;

    parts_.cycle = proxy.GetCycleObject(controller);
    parts_.centroid = proxy.GetCycleCentroid(controller, 0);
    parts_.pixel = proxy.GetCyclePixel(controller, 0);
    parts_.temperature = proxy.GetCameraTemperature(controller, 0);

    const uint32_t markers = cycleSettings ? cycleSettings->GetNumberOfMarkers() : 0;
    sizingPixel_ = std::make_unique<KT850CyclePixel>(static_cast<uint16_t>(std::min<uint32_t>(markers, 0xFFFF)));
    const KT850CameraSettings* cameraSettings = proxy.GetCameraSettings();
    for (int e = 0; e < sizingPixel_->GetNumberOfExposures(); ++e) {
        KT850ExposurePixel::PixelBuffer* buffer = sizingPixel_->GetExposure(e)->GetPixelBuffer();
        for (int lens = 0; lens < KT850ExposurePixel::kLenses; ++lens) {
            const KT850SensorSettings* sensor = cameraSettings ? cameraSettings->GetSensorSettings(lens) : nullptr;
            buffer->windows[lens].header.windowSize
                = !sensor || sensor->GetAutoWindowSelection() ? kAutoWindowPixels : sensor->GetWindowSize();
        }
    }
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
    KControllerCycleParts sizing = parts_;
    sizing.pixel = parts_.pixel ? sizingPixel_.get() : nullptr;
    const std::size_t size = sizing.BodyLength(cameraMask_, requestedData_);
    return size > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(size);
}
