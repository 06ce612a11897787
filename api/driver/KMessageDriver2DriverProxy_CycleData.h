#ifndef KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATA_H
#define KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATA_H

#include "api/driver/KControllerCycleParts.h"
#include "message/KMessage.h"

#include <array>

// One measurement cycle of every controller, from the measuring driver on the data
// connection. The driver proxy keeps one as its receive template: it refers to the proxy's
// own cycle objects, so that decoding a received cycle writes it straight into the objects the
// exported data classes read, and receiving a cycle makes no object.
//
// Body: u8 invalid flag, u16 number of controllers N (at most 8), u16 requested-data flags,
// N u16 camera masks, then for each controller its KControllerCycleParts. The flags and
// masks of a decoded body replace the template's; the object references stay.
//
// The client API never sends it: only the reaction on the proxy is its own.
class KMessageDriver2DriverProxy_CycleData : public KMessage {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_CycleData)

public:
    static constexpr int kMaximumControllers = 8;
    static constexpr int kErrorReactToEvent = 29500;
    static constexpr int kErrorEncode = 29502;
    static constexpr int kErrorDecode = 29503;

    // N (above 8 counts as 8) and, per controller below N, its camera mask and its objects;
    // a null array leaves that kind empty. Camera 0's objects are taken only for a controller
    // whose mask has bit 0 set.
    explicit KMessageDriver2DriverProxy_CycleData(uint16_t numberOfControllers = 0, const uint16_t* cameraMasks = nullptr,
                                                  uint16_t requestedData = 0, KCycleData* const* cycles = nullptr,
                                                  KT850CycleCentroid* const* centroids = nullptr,
                                                  KT850CyclePixel* const* pixels = nullptr,
                                                  KT850CameraTemperature* const* temperatures = nullptr);

    uint8_t GetInvalidFlag() const { return invalid_; }
    void SetInvalidFlag(uint8_t invalid) { invalid_ = invalid; }
    uint16_t GetNumberOfControllers() const { return numberOfControllers_; }
    uint16_t GetRequestedData() const { return requestedData_; }
    uint16_t GetCameraMask(int controller) const;
    const KControllerCycleParts& GetParts(int controller) const { return parts_[controller]; }
    // The number of controller 0's cycle in the body decoded last, if it had one: also of a
    // message that has no objects to decode into, which the proxy drops.
    bool HasCycleNumber() const { return hasCycleNumber_; }
    uint16_t GetCycleNumber() const { return cycleNumber_; }

    uint16_t BodyLength() const override;
    // The body length of a cycle laid out for this many markers (KControllerCycleParts::
    // LayoutLength per controller below N), without making its objects; not bounded to 16 bits.
    static uint64_t LayoutLength(uint16_t numberOfControllers, const uint16_t* cameraMasks, uint16_t requestedData,
                                 uint32_t markers, const uint16_t (&windowPixels)[3]);
    // 0 or 29502.
    int Encode(KMessageWriter& writer) const override;
    // 0, or 29503 above the failing part's entries, or above 15066 for a body cut short or
    // one that announces more than 8 controllers; the objects decoded before keep their new
    // contents. The invalid flag is the body's once its head (flag, N, flags, masks) was read,
    // else 0.
    int Decode(KMessageReader& reader) override;

    // An invalid flag marks the proxy's data invalid (a valid cycle leaves the mark as it is),
    // and the proxy counts the cycle; once the count exceeds an eighth
    // of its acknowledge window, it tells the driver how many arrived and starts again at 0.
    // 0, or 29500 when that notice could not be sent (the count then stays).
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;

private:
    uint8_t invalid_ = 0;
    uint16_t numberOfControllers_ = 0;
    uint16_t requestedData_ = 0;
    std::array<uint16_t, kMaximumControllers> cameraMasks_ {};
    std::array<KControllerCycleParts, kMaximumControllers> parts_ {};
    bool hasCycleNumber_ = false;
    uint16_t cycleNumber_ = 0;
};

#endif
