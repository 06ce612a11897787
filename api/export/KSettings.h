#ifndef KSETTINGS_H
#define KSETTINGS_H

#include "KOrvaneAPIExport.h"

#include <cstdint>

class KT850CycleSettings;

// How cycle data travel from the measuring driver.
enum e_measureMode : int32_t {
    StreamAll = 0,       // every cycle, streamed
    StreamLatest = 1,    // only the latest cycle, streamed
    BufferedLinear = 2,  // from the driver's buffer, filled once
    BufferedRing = 3     // from the driver's buffer, filled as a ring
};

// The measurement settings an application reads and changes: a plain value record that the
// client API copies to and from its cycle settings. Its layout is part of the library's
// interface and stays as it is: 40 bytes, members in declaration order, natural alignment.
//
// Requested data: 0x01 pixel windows, 0x02 the second pixel mode, 0x04 centroids, 0x08 camera
// temperatures, 0x10 marker positions (XYZ), 0x20 the probe pose (6D). Periods and intervals
// are in microseconds.
class K_ORVANEAPI_EXPORT KSettings {
public:
    KSettings();
    // Copies every member of the other record.
    explicit KSettings(const KSettings* other);
    KSettings(const KSettings& other) = default;
    ~KSettings();
    KSettings& operator=(const KSettings& other);

    uint16_t GetRequestedData() const;
    void SetRequestedData(uint16_t requestedData);
    uint32_t GetExposurePeriod() const;
    void SetExposurePeriod(uint32_t period);
    uint32_t GetExposureActiveInterval() const;
    void SetExposureActiveInterval(uint32_t interval);
    uint32_t GetCyclePeriod() const;
    void SetCyclePeriod(uint32_t period);
    int32_t GetTimeInterpolationOffset() const;
    void SetTimeInterpolationOffset(int32_t offset);
    e_measureMode GetDataExchangeMode() const;
    void SetDataExchangeMode(e_measureMode mode);
    unsigned char GetMeasureModeParameters() const;
    void SetMeasureModeParameters(unsigned char parameters);

    // Strober ports 0 to 4; any other port reads 0 and is not written.
    uint16_t GetMarkersOnPort(int port) const;
    void SetMarkersOnPort(int port, uint16_t markers);

    // From and into the client API's cycle settings, for the library's own use: their header is
    // not installed, and the facade's GetSettings and SetSettings copy for an application. Of
    // the requested data only the bits above travel, and marker positions win over the probe
    // pose when both are asked for. Copying into cycle settings leaves what this record does
    // not hold (voltage, target intensity, board settings, ...) as it was. Null changes nothing.
    void CopyFrom(const KT850CycleSettings* cycleSettings);
    void CopyTo(KT850CycleSettings* cycleSettings) const;

private:
    uint16_t requestedData_;
    uint32_t exposurePeriod_;
    uint32_t exposureActiveInterval_;
    uint32_t cyclePeriod_;
    int32_t timeInterpolationOffset_;
    uint16_t markersOnPort_[5];
    e_measureMode dataExchangeMode_;
    unsigned char measureModeParameters_;
};

#endif
