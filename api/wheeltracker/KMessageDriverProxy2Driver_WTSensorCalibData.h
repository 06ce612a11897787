#ifndef KMESSAGEDRIVERPROXY2DRIVER_WTSENSORCALIBDATA_H
#define KMESSAGEDRIVERPROXY2DRIVER_WTSENSORCALIBDATA_H

#include "api/driver/KDriverCommandRule.h"
#include "api/wheeltracker/KWTSensorCalibration.h"
#include "message/KMessage.h"

#include <cstdint>

class KWTCameraCalibData;
class KWTProbeCalibData;

// The command that hands a wheel-tracker sensor calibration to the measuring driver.
//
// Body: the server ID (u16), the argument (u16), the camera calibration's body, then the probe
// calibration's (224 bytes); no body at all while a half is missing.
class KMessageDriverProxy2Driver_WTSensorCalibData : public KMessage {
    K_DECLARE_CLASS(KMessageDriverProxy2Driver_WTSensorCalibData)

public:
    static constexpr int kErrorIncomplete = 3;
    static constexpr int kErrorSend = 28900;
    static constexpr int kErrorEncode = 28902;
    static constexpr int kErrorDecode = 28903;
    static constexpr int kErrorUnitTest = 28904;

    // Sent at once, without taking in what waits first; answered within 10 s.
    static constexpr KDriverCommandRule kRule {false, kDriverReplyWaitMilliseconds, kErrorSend};

    // The halves stay the caller's.
    explicit KMessageDriverProxy2Driver_WTSensorCalibData(KWTCameraCalibData* camera = nullptr,
                                                         KWTProbeCalibData* probe = nullptr, uint16_t argument = 0);
    ~KMessageDriverProxy2Driver_WTSensorCalibData() override;

    KWTCameraCalibData* GetCameraCalibData() const { return calibration_.GetCamera(); }
    KWTProbeCalibData* GetProbeCalibData() const { return calibration_.GetProbe(); }
    uint16_t GetArgument() const { return argument_; }
    uint16_t GetServerID() const { return serverID_; }
    void SetServerID(uint16_t serverID) { serverID_ = serverID; }

    // 0 while a half is missing.
    uint16_t BodyLength() const override;
    // Root 3 when a half is missing; 28902 over the entries of a half that fails.
    int Encode(KMessageWriter& writer) const override;
    // The inverse of Encode. Makes the halves that are missing, which the message then frees;
    // 28903 over the reader's or a half's entries.
    int Decode(KMessageReader& reader) override;

    // Takes the proxy's server ID, sends the command and waits for the driver's reply; 0 or
    // 28900 above the failed step (a message without both halves is not sent).
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;

    // Encodes, decodes into a new message, which must encode to the same bytes, and runs the
    // self-tests of both halves. 0, or 28904: cascade over a failed step, root for a wrong
    // length or a difference.
    int UnitTest() const;

private:
    KWTSensorCalibration calibration_;
    uint16_t argument_;
    uint16_t serverID_ = 0;
};

#endif
