/*
 * Keeps the centroid results of one cycle, a list of exposures with values per lens, and moves
 * them between messages, archives and observers. Messages go exposure by exposure, while the
 * archive is turned the other way: one matrix per field, with a row for each exposure. The
 * kMatrixFields table drives both archive directions, so ReadObject and WriteObject share keys,
 * shapes and accessors. Update leads to DoOperation, which runs the owned operation through
 * KRunOperation and may notify observers.
 */
#include "api/data/KT850CycleCentroid.h"

#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "geometry/FltMatrix.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cmath>
#include <string>

K_IMPLEMENT_CLASS(KT850CycleCentroid, 71, KMessage)

namespace {

const int kUpdateFailed = 7103;
const int kEncodeFailed = 7104;
const int kDecodeFailed = 7105;
const int kNoOperation = 7106;
const int kDoOperationFailed = 7107;
const int kWriteObjectFailed = 7112;
const int kReadObjectFailed = 7113;

// 7101 and 7102 are the driver's. 7402 to 7412 are the driver's centroid calculation, which
// the client only receives: they are registered as roots so that the driver's reports read
// with their texts. 7406 has no text and is left to the registry's default.
const KErrorRegistrar kErrors[] = {
    {7101, "KT850CycleCentroid::Encode(): Error encoding cycle: cycle does not contain any exposures \n \t(KT850CYCLECENTROID_EMPTYCYCLE)", 0},
    {7102, "KT850CycleCentroid::ObservePixelCycle(): Error \n \t (KT850CYCLECENTROID_NOPIXELCYCLE)", 0},
    {kUpdateFailed, "KT850CycleCentroid::Update(): Error \n \t(KT850CYCLECENTROID_ERROR_UPDATE)", 0},
    {kEncodeFailed, "KT850CycleCentroid::Encode(): Error \n \t(KT850CYCLECENTROID_ERROR_ENCODE)", 0},
    {kDecodeFailed, "KT850CycleCentroid::Decode(): Error \n \t(KT850CYCLECENTROID_ERROR_DECODE)", 0},
    {kNoOperation, "KT850CycleCentroid::DoOperation(): Error \n \t m_operation == 0 \n\t(KT850CYCLECENTROID_DOOPERATION_NOOPERATION)", 0},
    {kDoOperationFailed, "KT850CycleCentroid::DoOperation(): Error \n \t(KT850CYCLECENTROID_DOOPERATION)", 0},
    {kWriteObjectFailed, "KT850CycleCentroid::WriteObject() \n \tError. Invalid unit test number\n\t(KT850CYCLECENTROID_WRITEOBJECT)", 0},
    {kReadObjectFailed, "KT850CycleCentroid::ReadObject() Error. \n\t(KT850CYCLECENTROID_READOBJECT)", 0},
    {7402, "MirrorMethod(): Calculation of centroid failed: NO_CONVERGENCE", 1},
    {7403, "MirrorMethod():Calculation of centroid failed: INTENSITY_CLIPPING", 1},
    {7404, "MirrorMethod(): Calculation of centroid failed: PEAK_NEAR_CCD_EDGE", 1},
    {7405, "MirrorMethod(): Calculation of centroid failed: PEAK_TOO_SMALL", 1},
    {7407, "MirrorMethod(): Calculation of centroid failed: NOT_ENOUGH_LIGHT_INTENSITY", 1},
    {7408, "MirrorMethod(): Calculation of centroid failed: SECONDARY_LIGHTSOURCE_PRESENT", 1},
    {7409, "MirrorMethod(): Calculation of centroid failed: TOO_MUCH_OFFSET_DIFFERENCE", 1},
    {7410, "MirrorMethod(): Calculation of centroid failed: SEARCH_INTERVAL_TOO_SMALL", 1},
    {7411, "MirrorMethod(): Calculation of centroid failed: DIVIDE_BY_ZERO_IN_MIRROR_METHOD", 1},
    {7412, "COG(): Calculation of centroid failed: \n\t No peak found in image (DIVIDE_BY_ZERO_IN_COG)", 1},
};

// The position of a key is the index of its value in tolerances_, so reordering the keys would
// swap the stored tolerances.
const char* const kToleranceKeys[KT850CycleCentroid::kTolerances] = {
    "centroid_tolerance", "centroidStd_tolerance", "centroidMaxIntensity_tolerance",
    "centroidMinIntensity_tolerance"};

// A stored value for an integer field: truncated toward zero, keeping the low-order bits of
// the field's width. What is no finite number gives 0.
template <class T>
T Truncated(double value)
{
    // Converting a NaN or an infinity to an integer is undefined in C++, so these are sorted out
    // first.
    if (!std::isfinite(value))
        return 0;
    // The remainder keeps the sign of the value and brings large numbers into the range of
    // int64_t, where the conversion is defined.
    const double low = std::fmod(std::trunc(value), 4294967296.0);  // exact, below 2^32
    // The signed step is needed because a negative double must not be converted straight to an
    // unsigned type. For uint16_t, 65537.9 becomes 65537 and then 1, and -1.5 becomes -1 and then
    // 65535.
    return static_cast<T>(static_cast<uint32_t>(static_cast<int64_t>(low)));
}

// One archived matrix: its key, its columns (1 for an exposure's own field, one per lens)
// and the field it holds.
struct MatrixField {
    const char* key;
    int columns;
    // Both accessors take a lens so that one loop serves either shape; the fields with a single
    // column ignore it.
    double (*get)(const KT850ExposureCentroid& e, int lens);
    void (*set)(KT850ExposureCentroid& e, int lens, double value);
};

using E = KT850ExposureCentroid;

// Each row ties an archive key to its getter and setter, so a new field needs only a row here to
// be both read and written. The keys are part of the stored form: renaming one makes ReadObject
// fail on archives that were written with the old name. Integer fields pass through Truncated on
// the way in, while the centroid and its deviation are narrowed to float.
const MatrixField kMatrixFields[] = {
    {"cc_cycleNumbers", 1, [](const E& e, int) -> double { return e.GetCycleNumber(); },
     [](E& e, int, double v) { e.SetCycleNumber(Truncated<uint16_t>(v)); }},
    {"cc_exposureNumbers", 1, [](const E& e, int) -> double { return e.GetExposureNumber(); },
     [](E& e, int, double v) { e.SetExposureNumber(Truncated<uint16_t>(v)); }},
    {"cc_exposurePeriod", 1, [](const E& e, int) -> double { return e.GetExposurePeriod(); },
     [](E& e, int, double v) { e.SetExposurePeriod(Truncated<uint32_t>(v)); }},
    {"cc_exposureTimeStamp", 1, [](const E& e, int) -> double { return e.GetTimeStamp(); },
     [](E& e, int, double v) { e.SetTimeStamp(Truncated<uint32_t>(v)); }},
    {"cc_centroids", 3, [](const E& e, int l) -> double { return e.GetCentroid(l); },
     [](E& e, int l, double v) { e.SetCentroid(l, static_cast<float>(v)); }},
    {"cc_centroidsStd", 3, [](const E& e, int l) -> double { return e.GetCentroidStdDev(l); },
     [](E& e, int l, double v) { e.SetCentroidStdDev(l, static_cast<float>(v)); }},
    {"cc_centroidsVisible", 3, [](const E& e, int l) -> double { return e.GetCentroidVisible(l); },
     [](E& e, int l, double v) { e.SetCentroidVisible(l, Truncated<uint8_t>(v)); }},
    {"cc_timeOfMeasurement", 3, [](const E& e, int l) -> double { return e.GetTimeOfMeasurement(l); },
     [](E& e, int l, double v) { e.SetTimeOfMeasurement(l, Truncated<uint32_t>(v)); }},
    {"cc_errorCodes", 3, [](const E& e, int l) -> double { return e.GetLastError(l); },
     [](E& e, int l, double v) { e.SetLastError(l, Truncated<uint16_t>(v)); }},
    {"cc_maxIntensity", 3, [](const E& e, int l) -> double { return e.GetMaxIntensity(l); },
     [](E& e, int l, double v) { e.SetMaxIntensity(l, Truncated<uint16_t>(v)); }},
    {"cc_minIntensity", 3, [](const E& e, int l) -> double { return e.GetMinIntensity(l); },
     [](E& e, int l, double v) { e.SetMinIntensity(l, Truncated<uint16_t>(v)); }},
};

// Taken from the table, so that the array of matrices in ReadObject grows with it; at present it
// is 4 fields per exposure plus 7 per lens, 11 in all.
const int kMatrices = sizeof kMatrixFields / sizeof kMatrixFields[0];

}

KT850CycleCentroid::KT850CycleCentroid(uint16_t numberOfExposures, std::unique_ptr<KOperation> operation)
    : operation_(std::move(operation))
{
    SetNumberOfExposures(numberOfExposures);
}

void KT850CycleCentroid::SetNumberOfExposures(uint16_t count)
{
    // An unchanged count keeps the exposure objects and their values; another count starts again
    // with new ones.
    KRebuildOnNewCount(exposures_, count, [] { return std::make_unique<KT850ExposureCentroid>(); });
}

uint16_t KT850CycleCentroid::BodyLength() const
{
    // Computed in std::size_t so that a large cycle reaches the clamp with its true length and not
    // one wrapped to 16 bits.
    return ClampBodyLength(4 + std::size_t{KT850ExposureCentroid::kBodyLength} * exposures_.size());
}

int KT850CycleCentroid::Encode(KMessageWriter& writer) const
{
    // Here the count comes before the cycle number, the reverse of KCycleXYZ; Decode relies on
    // this order.
    writer.WriteU16(GetNumberOfExposures());
    writer.WriteU16(cycleNumber_);
    // A cycle without exposures is an error too, although its two head words have already gone to
    // the writer by then.
    if (!KEncodeItems(writer, exposures_) || writer.Result() != 0 || exposures_.empty())
        return K_CASCADE_ERROR(kEncodeFailed);
    return 0;
}

int KT850CycleCentroid::Decode(KMessageReader& reader)
{
    uint16_t count = 0;
    uint16_t number = 0;
    reader.ReadU16(count);
    reader.ReadU16(number);
    // The count comes from the body itself, and KDecodeRecords checks it against the bytes present
    // before it creates or alters an exposure.
    if (!KDecodeRecords(reader, exposures_, count, [] { return std::make_unique<KT850ExposureCentroid>(); }))
        return K_CASCADE_ERROR(kDecodeFailed);
    cycleNumber_ = number;
    return 0;
}

int KT850CycleCentroid::DoOperation()
{
    // Set ahead of the run, so it is in place when the operation starts, and this method does not
    // take it back if the run fails.
    valid_ = 1;
    // Observers are told only when the operation sets its flag to exactly 1; a flag of 0 or 2 ends
    // the call with 0 and no notification. KCycleData, by contrast, notifies after each successful
    // run.
    return KRunOperation(this, operation_.get(),
                         {KNotifyRule::WhenChangedIsOne, true, kNoOperation, kDoOperationFailed});
}

int KT850CycleCentroid::Update(KAnyObject*)
{
    // Unlike KCycleData::Update, this runs the operation for whatever subject calls, without
    // looking at its status word.
    if (DoOperation() != 0)
        return K_CASCADE_ERROR(kUpdateFailed);
    return 0;
}

int KT850CycleCentroid::ReadObject(KArchive* archive)
{
    // The tolerances first: they are missing from every file this class writes, and their
    // failed reads would otherwise replace the root of a real failure in the error tree.
    for (int t = 0; t < kTolerances; ++t)
        tolerances_[t] = KReadTolerance(archive, kToleranceKeys[t]);

    uint16_t count = GetNumberOfExposures();
    bool failed = archive->ReadObject("cc_numberOfExposures", &count) != 0;
    failed = archive->ReadObject("cc_cycleNumber", &cycleNumber_) != 0 || failed;
    // The list is resized only when both head values were read. Otherwise the present exposures
    // stay, and the matrices are still read and compared with their number, so that further errors
    // are reported as well.
    if (!failed)
        SetNumberOfExposures(count);

    // Must be taken after the resize, since it is both the expected height of the matrices and the
    // bound of the copy loop.
    const int rows = GetNumberOfExposures();
    FltMatrix matrices[kMatrices];
    for (int m = 0; m < kMatrices; ++m) {
        const MatrixField& field = kMatrixFields[m];
        if (archive->ReadObject(field.key, &matrices[m]) != 0) {
            // For an empty cycle only the row count is compared, since a matrix without rows has
            // no values to index and its width does not matter.
            failed = true;
        } else if (matrices[m].GetNumberOfRows() != rows ||
                   (rows != 0 && matrices[m].GetNumberOfColumns() != field.columns)) {
            KReportRootWithDetails(kReadObjectFailed,
                                   std::string(field.key) + " is not " + std::to_string(rows) + " x " +
                                       std::to_string(field.columns),
                                   __LINE__, this);
            failed = true;
        }
    }
    // Values are copied only once every matrix has been read and has the right shape, which the
    // indexing below depends on. On failure the exposures receive no archived values, though the
    // tolerances, the cycle number and the number of exposures may already have changed.
    if (failed)
        return K_CASCADE_ERROR(kReadObjectFailed);

    for (int e = 0; e < rows; ++e) {
        for (int m = 0; m < kMatrices; ++m) {
            const MatrixField& field = kMatrixFields[m];
            // With 2 exposures, "cc_centroids" is 2 x 3, and its element (1, 2) goes to lens 2 of
            // exposure 1; a field with one column runs this loop once, with lens 0.
            for (int l = 0; l < field.columns; ++l)
                field.set(*exposures_[e], l, matrices[m](e, l));
        }
    }
    return 0;
}

int KT850CycleCentroid::WriteObject(KArchive* archive)
{
    const int rows = GetNumberOfExposures();
    bool failed = archive->WriteObject("cc_numberOfExposures", GetNumberOfExposures()) != 0;
    failed = archive->WriteObject("cc_cycleNumber", cycleNumber_) != 0 || failed;
    for (const MatrixField& field : kMatrixFields) {
        // The shape is the one ReadObject demands: 5 exposures give 5 x 1 for "cc_exposurePeriod"
        // and 5 x 3 for "cc_errorCodes".
        FltMatrix matrix(rows, field.columns);
        for (int e = 0; e < rows; ++e)
            for (int l = 0; l < field.columns; ++l)
                matrix(e, l) = field.get(*exposures_[e], l);
        // The write stands left of ||, so the remaining matrices are still written after a
        // failure, and the result is reported once at the end.
        failed = archive->WriteObject(field.key, matrix) != 0 || failed;
    }
    if (failed)
        return K_CASCADE_ERROR(kWriteObjectFailed);
    return 0;
}
