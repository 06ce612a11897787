#ifndef KSYSTEMINFOCAMERA_H
#define KSYSTEMINFOCAMERA_H

#include "probe/core/KSystemInfo.h"
#include "probe/core/KSystemInfoLord.h"

#include <string>

// A three-lens camera: build date and time, IP address, and the record of its frame grabber.
//
// Body: the KSystemInfo body, build date, build time, IP address, then the frame grabber's body.
class KSystemInfoCamera : public KSystemInfo {
    K_DECLARE_CLASS(KSystemInfoCamera)

public:
    KSystemInfoCamera();
    KSystemInfoCamera(const KSystemInfoCamera& other);
    KSystemInfoCamera& operator=(const KSystemInfoCamera& other);
    ~KSystemInfoCamera() override = default;

    virtual std::string GetBuildDate() const;
    virtual std::string GetBuildTime() const;
    virtual std::string GetIpAddress() const;
    virtual const KSystemInfoLord& GetFrameGrabberInfo() const;
    virtual void SetBuildDate(const std::string& date);
    virtual void SetBuildTime(const std::string& time);
    virtual void SetIpAddress(const std::string& address);
    // Copies the record into the embedded one.
    virtual void SetFrameGrabberInfo(const KSystemInfoLord& frameGrabber);

    std::ostream& Print(std::ostream& out) const override;

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

private:
    std::string buildDate_;
    std::string buildTime_;
    std::string ipAddress_;
    KSystemInfoLord frameGrabber_;
};

#endif
