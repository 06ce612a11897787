#ifndef KWTLENSCALIBDATA_H
#define KWTLENSCALIBDATA_H

#include "geometry/FltMatrix.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class KMessageReader;
class KMessageWriter;

// The calibration of one lens of a wheel-tracker camera: a 4 x 4 matrix, a 2 x 3 matrix, four
// coefficients, a 32-bit value and a table of parameters. The index, the lens's place in its
// camera, does not travel.
//
// Body (216 + 8 n bytes): the 4 x 4 matrix and the 2 x 3 matrix as doubles in column order
// (all rows of column 0 first), the four coefficients, the value (s32), the parameter count n
// (s32) and the n parameters.
class KWTLensCalibData {
public:
    static constexpr int kErrorReadDataNoFile = 71500;
    static constexpr int kErrorReadData = 71501;
    static constexpr int kErrorUnitTest = 71503;

    static constexpr std::size_t kFixedBodyLength = 216;

    // Matrices, coefficients and value 0 until decoded; no parameters.
    explicit KWTLensCalibData(uint16_t index = 0);

    KWTLensCalibData(const KWTLensCalibData&) = delete;
    KWTLensCalibData& operator=(const KWTLensCalibData&) = delete;

    void SetIndex(uint16_t index) { index_ = index; }
    uint16_t GetIndex() const { return index_; }
    const FltMatrix& GetLensMatrix() const { return lensMatrix_; }
    const FltMatrix& GetSecondMatrix() const { return secondMatrix_; }
    // Coefficient 0 to 3; 0 for any other.
    double GetCoefficient(int i) const;
    int32_t GetValue() const { return value_; }
    int32_t GetNumberOfParameters() const { return parameterCount_; }
    // 0 for an index at or past the count.
    double GetParameter(uint16_t i) const;
    // The table the parameters are kept in; it grows only for a count above its size.
    const double* GetParameterTable() const { return parameters_.get(); }

    std::size_t GetBodyLength() const;
    // 0, or the writer's code when the body does not fit.
    int Encode(KMessageWriter& writer) const;
    // 0, or the reader's code when the body is cut short or its parameter count is negative
    // or larger than the body holds. A body too short for its fixed part changes nothing; a
    // refused parameter tail leaves the count and the table as they were.
    int Decode(KMessageReader& reader);

    // Encodes, decodes into a new lens of the same index and compares every member that
    // travels. 0, or 71503: cascade over a failed encode or decode, root for a wrong length
    // or a difference.
    int UnitTest() const;

private:
    uint16_t index_;
    FltMatrix lensMatrix_;
    FltMatrix secondMatrix_;
    double coefficients_[4] = {0.0, 0.0, 0.0, 0.0};
    int32_t value_ = 0;
    int32_t parameterCount_ = 0;
    int32_t parameterCapacity_ = 0;
    std::unique_ptr<double[]> parameters_;
};

#endif
