#ifndef KWTPROBECALIBDATA_H
#define KWTPROBECALIBDATA_H

#include "geometry/FltMatrix.h"
#include "geometry/Frame.h"
#include "geometry/VectorArray.h"

#include <cstddef>

class KMessageReader;
class KMessageWriter;

// The probe half of a wheel-tracker sensor calibration: a 4 x 3 matrix, a frame and three
// points. The points stay here.
//
// Body (224 bytes): the matrix (12 doubles), then the frame (16 doubles), both in column
// order (all rows of column 0 first).
class KWTProbeCalibData {
public:
    static constexpr int kErrorReadData = 71700;
    static constexpr int kErrorReadDataNoFile = 71701;
    static constexpr int kErrorReadDataDecode = 71702;
    static constexpr int kErrorUnitTest = 71703;

    static constexpr std::size_t kBodyLength = 224;

    // The matrix 0, the frame the identity, three points at the origin of weight 1.
    KWTProbeCalibData();

    const FltMatrix& GetMatrix() const { return matrix_; }
    const Frame& GetFrame() const { return frame_; }
    const VectorArray& GetPoints() const { return points_; }

    std::size_t GetBodyLength() const { return kBodyLength; }
    int Encode(KMessageWriter& writer) const;
    // 0, or the reader's code, with nothing changed, when the body is cut short.
    int Decode(KMessageReader& reader);

    // Encodes, decodes into a new record and compares the matrix and the frame. 0, or 71703:
    // cascade over a failed encode or decode, root for a wrong length or a difference.
    int UnitTest() const;

private:
    FltMatrix matrix_;
    Frame frame_;
    VectorArray points_;
};

#endif
