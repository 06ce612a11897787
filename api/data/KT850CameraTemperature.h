#ifndef KT850CAMERATEMPERATURE_H
#define KT850CAMERATEMPERATURE_H

#include "message/KMessage.h"

// The eight sensor temperatures a camera reports with a cycle, -9999.0 each until the first
// decode. The client reads no sensor itself: the values come only from decoded bodies.
//
// Body (32 bytes): the eight temperatures as floats, sensor 0 first.
class KT850CameraTemperature : public KMessage {
    K_DECLARE_CLASS(KT850CameraTemperature)

public:
    static const int kSensors = 8;
    static const uint16_t kBodyLength = 32;

    KT850CameraTemperature();

    // *temperature = the sensor's temperature and 0; for a sensor outside 0 to 7, 8100 with
    // *temperature untouched.
    int GetSensorTemperature(float* temperature, int sensor) const;

    uint16_t BodyLength() const override { return kBodyLength; }
    int Encode(KMessageWriter& writer) const override;
    // A short body changes nothing.
    int Decode(KMessageReader& reader) override;

    // ReadAllSensors; 0 or 8102.
    int Update(KAnyObject* subject) override;
    // Tells the observers; 0 or 8103.
    int ReadAllSensors();

private:
    float temperatures_[kSensors];
};

#endif
