#ifndef KSYSTEMINFOCONTROLLER_H
#define KSYSTEMINFOCONTROLLER_H

#include "probe/core/KSystemInfo.h"
#include "probe/core/KSystemInfoCamera.h"
#include "probe/core/KSystemInfoTimingBoard.h"

#include <array>
#include <string>

// A controller: build date and time, IP address, its timing board, and its cameras. A
// controller has one camera position (index 0); the connected-camera mask has bit i set when
// camera i is connected, and only bit 0 ever has a record behind it.
//
// Body: the KSystemInfo body, build date, build time, IP address, the timing board's body, the
// mask (u16), then camera 0's body when bit 0 of the mask is set. Other mask bits are carried
// as they are, with nothing behind them.
class KSystemInfoController : public KSystemInfo {
    K_DECLARE_CLASS(KSystemInfoController)

public:
    static constexpr int kErrorEncode = 1500;
    static constexpr int kErrorDecode = 1501;

    KSystemInfoController();
    // Both copy camera 0 only when bit 0 of the source's mask is set.
    KSystemInfoController(const KSystemInfoController& other);
    KSystemInfoController& operator=(const KSystemInfoController& other);
    ~KSystemInfoController() override = default;

    virtual std::string GetBuildDate() const;
    virtual std::string GetBuildTime() const;
    virtual std::string GetIpAddress() const;
    virtual const KSystemInfoTimingBoard& GetTimingBoardInfo() const;
    virtual uint16_t GetConnectedCameras() const;
    virtual bool HasCameras() const;
    // Camera 0 while bit 0 of the mask is set; null for any other index or a clear bit.
    virtual const KSystemInfoCamera* GetCameraInfo(int index) const;
    virtual void SetBuildDate(const std::string& date);
    virtual void SetBuildTime(const std::string& time);
    virtual void SetIpAddress(const std::string& address);
    // Copies the record into the embedded one.
    virtual void SetTimingBoardInfo(const KSystemInfoTimingBoard& timingBoard);
    virtual void SetConnectedCameras(uint16_t mask);
    // Copies the record into camera position 0; any other index, or no record, changes nothing.
    // The mask is left as it is.
    virtual void SetCameraInfo(int index, const KSystemInfoCamera* camera);

    std::ostream& Print(std::ostream& out) const override;

    uint16_t BodyLength() const override;
    // 1500 over the writer's entry when the timing board or the camera does not fit.
    int Encode(KMessageWriter& writer) const override;
    // 1501 over the reader's entry when the timing board or the camera is cut short; the
    // reader's own 15066 when the controller's fields are.
    int Decode(KMessageReader& reader) override;

private:
    bool HasCameraZero() const { return (connectedCameras_ & 1) != 0; }

    std::string buildDate_;
    std::string buildTime_;
    std::string ipAddress_;
    KSystemInfoTimingBoard timingBoard_;
    std::array<KSystemInfoCamera, 1> cameras_;
    uint16_t connectedCameras_ = 0;
};

#endif
