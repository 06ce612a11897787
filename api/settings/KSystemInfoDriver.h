#ifndef KSYSTEMINFODRIVER_H
#define KSYSTEMINFODRIVER_H

#include "probe/core/KSystemInfo.h"
#include "probe/core/KSystemInfoCamera.h"
#include "probe/core/KSystemInfoController.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a measuring driver says about itself and the devices it serves: its build date and
// time and IP address, eight controller slots and a list of camera records. The client API
// describes itself with a new record, which names its own software version and build.
//
// The number of controllers says how many slots are in use; whoever fills the record sets it
// with the slots. It may exceed 8, but no more than eight records are ever sent, read or
// printed.
//
// Body: the KSystemInfo body, build date, build time, IP address, the number of controllers N
// (s32), the bodies of controllers 0 to min(N, 8) - 1, the number of cameras M (u32) and the
// bodies of the M cameras.
class KSystemInfoDriver : public KSystemInfo {
    K_DECLARE_CLASS(KSystemInfoDriver)

public:
    static constexpr int kErrorEncode = 1600;
    static constexpr int kErrorDecode = 1601;
    static constexpr int kControllerSlots = 8;

    // Software version "2.7.58", built "May 16 2006" "12:07:33", IP address "Undefined".
    KSystemInfoDriver();
    ~KSystemInfoDriver() override = default;

    // The texts, the number of controllers, all eight slots and a copy of each camera record,
    // in place of the cameras held before. Null or this record itself changes nothing.
    void CopyFrom(const KSystemInfoDriver* other);

    virtual std::string GetBuildDate() const;
    virtual std::string GetBuildTime() const;
    virtual std::string GetIpAddress() const;
    virtual int32_t GetNumberOfControllers() const;
    virtual uint32_t GetNumberOfCameras() const;
    // Slot 0 to 7, whether in use or not; null for any other index.
    virtual const KSystemInfoController* GetController(int index) const;
    // Null for an index not below the number of cameras.
    virtual const KSystemInfoCamera* GetCamera(int index) const;
    virtual void SetBuildDate(const std::string& date);
    virtual void SetBuildTime(const std::string& time);
    virtual void SetIpAddress(const std::string& address);
    virtual void SetNumberOfControllers(int32_t count);
    // Appends a copy.
    virtual void AddCamera(const KSystemInfoCamera& camera);
    virtual void ClearCameras();
    // Copies the record into slot 0 to 7; any other index, or no record, changes nothing.
    virtual void SetController(int index, const KSystemInfoController* controller);

    std::ostream& Print(std::ostream& out) const override;

    uint16_t BodyLength() const override;
    // 1600 over the writer's entry when the body does not fit.
    int Encode(KMessageWriter& writer) const override;
    // 1601 over the reader's entry when the body is cut short or names more cameras than it
    // can hold. The cameras are replaced only once the count has been checked; the cameras
    // read before a cut record are kept.
    int Decode(KMessageReader& reader) override;

private:
    // The slots that travel: min(N, 8), none for a negative count.
    int ControllersInUse() const;

    std::string buildDate_;
    std::string buildTime_;
    std::string ipAddress_;
    int32_t numberOfControllers_ = 0;
    std::vector<KSystemInfoCamera> cameras_;
    std::array<KSystemInfoController, kControllerSlots> controllers_;
};

#endif
