/*
 * Turns one lens's calibration into a message body and back, and tests that trip on itself. The
 * fixed part comes first and ends with the parameter count, which tells the reader how long the
 * tail is. The self-test sends the record through Encode and Decode into a second one, then
 * compares the two. Table size and parameter count are kept apart, so a smaller count reuses the
 * table.
 */
#include "api/wheeltracker/KWTLensCalibData.h"

#include "api/wheeltracker/KMatrixBody.h"
#include "api/wheeltracker/KSelfTest.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cstring>
#include <limits>

namespace {

const KErrorRegistrar kErrors[] = {
    {KWTLensCalibData::kErrorReadDataNoFile,
     "KWTLensCalibData::ReadData() Error \n\t File not found \n\t (KWTLENSCALIBDATA_READDATA_NOFILE)", 1},
    {KWTLensCalibData::kErrorReadData, "KWTLensCalibData::ReadData() Error \n\t  \n\t (KWTLENSCALIBDATA_READDATA)", 0},
    {KWTLensCalibData::kErrorUnitTest,
     "KWTLensCalibData::UnitTest() Error \n\t UnitTest failed. \n\t (KWTLENSCALIBDATA_UNITTEST)", 1},
};

// Compares bytes, not values: a NaN matches its own copy, while 0.0 and -0.0 differ. The count
// test comes first because the parameter table is null until a count above 0 has been decoded, and
// memcmp must not be given null.
bool SameBits(const double* a, const double* b, std::size_t count)
{
    return count == 0 || std::memcmp(a, b, count * sizeof(double)) == 0;
}

}

KWTLensCalibData::KWTLensCalibData(uint16_t index)
    : index_(index), lensMatrix_(4, 4), secondMatrix_(2, 3)
{
    lensMatrix_.SetZero();
    secondMatrix_.SetZero();
}

double KWTLensCalibData::GetCoefficient(int i) const
{
    return i >= 0 && i < 4 ? coefficients_[i] : 0.0;
}

double KWTLensCalibData::GetParameter(uint16_t i) const
{
    return i < parameterCount_ ? parameters_[i] : 0.0;
}

std::size_t KWTLensCalibData::GetBodyLength() const
{
    // With 3 parameters this is 216 + 24 = 240 bytes; the count itself is already in the fixed
    // part.
    return kFixedBodyLength + 8 * static_cast<std::size_t>(parameterCount_);
}

int KWTLensCalibData::Encode(KMessageWriter& writer) const
{
    WriteColumnOrder(writer, lensMatrix_);
    WriteColumnOrder(writer, secondMatrix_);
    for (double c : coefficients_)
        writer.WriteDouble(c);
    writer.WriteI32(value_);
    writer.WriteI32(parameterCount_);
    for (int32_t i = 0; i < parameterCount_; ++i)
        writer.WriteDouble(parameters_[i]);
    return writer.Result();
}

int KWTLensCalibData::Decode(KMessageReader& reader)
{
    if (!reader.Require(kFixedBodyLength))
        return reader.Result();
    ReadColumnOrder(reader, lensMatrix_);
    ReadColumnOrder(reader, secondMatrix_);
    for (double& c : coefficients_)
        reader.ReadDouble(c);
    reader.ReadI32(value_);
    int32_t count = 0;
    if (!reader.ReadI32(count))
        return reader.Result();
    // A negative count announces more than any body holds.
    const std::size_t wanted = count < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(count);
    // Must precede the allocation and the new count, so a refused tail leaves the old parameters
    // readable. The matrices, coefficients and value have already been replaced by then.
    if (!reader.Require(wanted, 8))
        return reader.Result();
    // After a count of 5, a count of 3 keeps the table of 5, and a pointer from GetParameterTable
    // survives; a count of 6 replaces it.
    if (count > parameterCapacity_) {
        parameters_ = std::make_unique<double[]>(count);
        parameterCapacity_ = count;
    }
    parameterCount_ = count;
    for (int32_t i = 0; i < count; ++i)
        reader.ReadDouble(parameters_[i]);
    return reader.Result();
}

int KWTLensCalibData::UnitTest() const
{
    KWTLensCalibData copy(index_);
    // RoundTrip has already reported its own failure under this code, so the code is passed on
    // without a further entry.
    const int code = RoundTrip(*this, copy, GetBodyLength(), kErrorUnitTest);
    if (code != 0)
        return code;
    const bool same = copy.lensMatrix_ == lensMatrix_ && copy.secondMatrix_ == secondMatrix_
        && SameBits(copy.coefficients_, coefficients_, 4) && copy.value_ == value_
        && copy.parameterCount_ == parameterCount_
        && SameBits(copy.parameters_.get(), parameters_.get(), static_cast<std::size_t>(parameterCount_));
    if (!same)
        return K_ROOT_ERROR(kErrorUnitTest);
    return 0;
}
