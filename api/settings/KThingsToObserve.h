#ifndef KTHINGSTOOBSERVE_H
#define KTHINGSTOOBSERVE_H

#include "object/KAnyObject.h"

#include <cstdint>

// The settings-file form of the data an application asks for: small numbers under readable
// keys, which the cycle settings turn into and out of their requested-data flags.
//
//   "Pixels"             1 pixel windows, 2 pixel windows in the second mode
//   "Centroids"          1 centroids
//   "XYZ"                1 marker positions, 2 the probe pose (6D)
//   "CameraTemperatures" 1 camera temperatures
//
// Reading normalises what a hand-edited file may hold: Pixels 2 becomes Pixels 1 with
// PixelsMode2, any other Pixels above 1 becomes 1; Centroids and CameraTemperatures above 0
// become 1; XYZ 2 stays 2 and sets SixD, XYZ above 2 becomes 1.
class KThingsToObserve : public KAnyObject {
    K_DECLARE_CLASS(KThingsToObserve)

public:
    static constexpr int kErrorReadPixels = 8800;
    static constexpr int kErrorReadCentroids = 8801;
    static constexpr int kErrorReadXYZ = 8802;
    static constexpr int kErrorReadCameraTemperatures = 8803;
    static constexpr int kErrorWritePixels = 8804;
    static constexpr int kErrorWriteCentroids = 8805;
    static constexpr int kErrorWriteXYZ = 8806;
    static constexpr int kErrorWriteCameraTemperatures = 8807;

    KThingsToObserve() = default;
    ~KThingsToObserve() override = default;

    uint16_t GetPixels() const { return pixels_; }
    uint16_t GetPixelsMode2() const { return pixelsMode2_; }
    uint16_t GetCentroids() const { return centroids_; }
    uint16_t GetXYZ() const { return xyz_; }
    uint16_t GetCameraTemperatures() const { return cameraTemperatures_; }
    uint16_t GetSixD() const { return sixD_; }
    void SetPixels(uint16_t value) { pixels_ = value; }
    void SetPixelsMode2(uint16_t value) { pixelsMode2_ = value; }
    void SetCentroids(uint16_t value) { centroids_ = value; }
    void SetXYZ(uint16_t value) { xyz_ = value; }
    void SetCameraTemperatures(uint16_t value) { cameraTemperatures_ = value; }
    void SetSixD(uint16_t value) { sixD_ = value; }

    // The four keys as USHORT, normalised; the first missing key stops with its code.
    int ReadObject(KArchive* archive) override;
    // Pixels is written as 2 while PixelsMode2 is set, XYZ as 2 while SixD is set.
    int WriteObject(KArchive* archive) override;

private:
    uint16_t pixels_ = 0;
    uint16_t pixelsMode2_ = 0;
    uint16_t centroids_ = 0;
    uint16_t xyz_ = 0;
    uint16_t cameraTemperatures_ = 0;
    uint16_t sixD_ = 0;
};

#endif
