/*
 * Writes and reads the probe's matrix and frame as one body of fixed length, and checks that both
 * survive the trip. The points are neither written nor compared, so a decoded record keeps the
 * ones it had. Encode and Decode must keep the same element order, because the body carries no
 * sizes or tags.
 */
#include "api/wheeltracker/KWTProbeCalibData.h"

#include "api/wheeltracker/KMatrixBody.h"
#include "api/wheeltracker/KSelfTest.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

namespace {

// The texts as they are shown, the misspelling of 71702 included.
const KErrorRegistrar kErrors[] = {
    {KWTProbeCalibData::kErrorReadData, "KWTProbeCalibData::ReadData() Error \n\t \n\t (KWTPROBECALIBDATA_READDATA)", 0},
    {KWTProbeCalibData::kErrorReadDataNoFile,
     "KWTProbeCalibData::ReadData() Error \n\t File not found \n\t (KWTPROBECALIBDATA_READDATA)", 1},
    {KWTProbeCalibData::kErrorReadDataDecode,
     "KWTProbeCalibData::ReadData() Error \n\t Error whimle decoding file \n\t (KWTPROBECALIBDATA_READDATA_DECODE)", 0},
    {KWTProbeCalibData::kErrorUnitTest,
     "KWTProbeCalibData::UnitTest() Error \n\t Unit Test failed. \n\t (KWTPROBECALIBDATA_UNITTEST)", 1},
};

}

KWTProbeCalibData::KWTProbeCalibData()
    : matrix_(4, 3), points_(3, 1.0)
{
    matrix_.SetZero();
}

int KWTProbeCalibData::Encode(KMessageWriter& writer) const
{
    // 12 doubles and then 16 make 28 x 8 = 224 bytes, which must stay equal to kBodyLength.
    WriteColumnOrder(writer, matrix_);
    WriteColumnOrder(writer, frame_);
    return writer.Result();
}

int KWTProbeCalibData::Decode(KMessageReader& reader)
{
    // Asking for the whole body up front keeps a short one from replacing the matrix but not the
    // frame.
    if (!reader.Require(kBodyLength))
        return reader.Result();
    ReadColumnOrder(reader, matrix_);
    ReadColumnOrder(reader, frame_);
    return reader.Result();
}

int KWTProbeCalibData::UnitTest() const
{
    KWTProbeCalibData copy;
    const int code = RoundTrip(*this, copy, kBodyLength, kErrorUnitTest);
    if (code != 0)
        return code;
    if (!(copy.matrix_ == matrix_ && copy.frame_ == frame_))
        return K_ROOT_ERROR(kErrorUnitTest);
    return 0;
}
