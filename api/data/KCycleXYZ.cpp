/*
 * Moves a cycle's marker list between memory, message bodies and archives. SetNumberOfMarkers and
 * KDecodeRecords both size the list by the same rule: an unchanged count keeps the marker objects,
 * another count replaces them. Decoding checks the whole body before it changes the cycle, while
 * reading an archive updates the cycle step by step. Errors are stacked, with the failing step
 * reported first and this class's own code added above it.
 */
#include "api/data/KCycleXYZ.h"

#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cstdio>
#include <iostream>
#include <string>

K_IMPLEMENT_CLASS(KCycleXYZ, 122, KCycleData)

namespace {

const int kEncodeFailed = 12200;
const int kDecodeFailed = 12201;
const int kReadObjectFailed = 12202;   // no text of its own: the registry's default applies
const int kWriteObjectFailed = 12203;  // likewise

const KErrorRegistrar kErrors[] = {
    {kEncodeFailed, "KCycleXYZ::Encode(): Error \n \t (KCYCLEXYZ_ENCODE)", 0},
    {kDecodeFailed, "KCycleXYZ::Decode(): Error \n \t (KCYCLEXYZ_DECODE)", 0},
};

// "position07", "variance12", "position100": at least two digits.
std::string MarkerKey(const char* prefix, int i)
{
    // The index comes from a 16-bit count, so the longest key is "position65534", 13 characters,
    // well within the buffer.
    char key[32];
    std::snprintf(key, sizeof key, "%s%02d", prefix, i);
    return key;
}

// A matrix of the archive for one marker, or null when it cannot be read or has another
// shape than the marker's matrix: a marker's readers index its position unchecked.
std::unique_ptr<FltMatrix> ReadMarkerMatrix(KArchive* archive, const std::string& key, int rows, int columns)
{
    auto matrix = std::make_unique<FltMatrix>();
    if (archive->ReadObject(key, matrix.get()) != 0)
        return nullptr;
    // ReadObject may succeed with a matrix of another size, so the shape is tested separately and
    // reported under its key, which tells the reader of the error tree which matrix was wrong.
    if (matrix->GetNumberOfRows() != rows || matrix->GetNumberOfColumns() != columns) {
        KReportRootWithDetails(kReadObjectFailed, key + " is not " + std::to_string(rows) + " x " +
                                                      std::to_string(columns),
                               __LINE__, archive);
        return nullptr;
    }
    return matrix;
}

}

KCycleXYZ::KCycleXYZ(uint16_t numberOfMarkers, std::unique_ptr<KOperation> operation)
    : KCycleData(std::move(operation))
{
    SetNumberOfMarkers(numberOfMarkers);
}

void KCycleXYZ::SetNumberOfMarkers(uint16_t count)
{
    // Pointers handed out by GetMarker stay valid while the count is the same; a new count
    // destroys the markers they point to.
    KRebuildOnNewCount(markers_, count, [] { return std::make_unique<KMarker>(); });
}

void KCycleXYZ::Print(std::ostream& out) const
{
    std::cout << "KCycleXYZ: " << "\n";
    for (const auto& marker : markers_)
        marker->Print(out);
}

uint16_t KCycleXYZ::BodyLength() const
{
    // The sum is formed in std::size_t because it can exceed 16 bits: 3000 markers need 4 + 24 *
    // 3000 = 72004 bytes, which would wrap if narrowed before the clamp.
    return ClampBodyLength(4 + std::size_t{KMarker::kBodyLength} * markers_.size());
}

int KCycleXYZ::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(cycleNumber_);
    writer.WriteU16(GetNumberOfMarkers());
    // The two head words are written without a check of their own; writer.Result() covers them,
    // also for a cycle without markers, where KEncodeItems has nothing to fail on.
    if (!KEncodeItems(writer, markers_) || writer.Result() != 0)
        return K_CASCADE_ERROR(kEncodeFailed);
    return 0;
}

int KCycleXYZ::Decode(KMessageReader& reader)
{
    uint16_t number = 0;
    uint16_t count = 0;
    reader.ReadU16(number);
    reader.ReadU16(count);
    if (!KDecodeRecords(reader, markers_, count, [] { return std::make_unique<KMarker>(); }))
        return K_CASCADE_ERROR(kDecodeFailed);
    // Stored only after the markers were decoded, so a rejected body leaves both the old number
    // and the old markers.
    cycleNumber_ = number;
    return 0;
}

int KCycleXYZ::ReadObject(KArchive* archive)
{
    // The tolerances first: they are missing from every file this class writes, and their
    // failed reads would otherwise replace the root of a real failure in the error tree.
    positionTolerance_ = KReadTolerance(archive, "position_tolerance");
    varianceTolerance_ = KReadTolerance(archive, "variance_tolerance");

    bool failed = archive->ReadObject("cycleNumber", &cycleNumber_) != 0;
    uint16_t count = GetNumberOfMarkers();
    // The read stands left of || so that it runs even when the cycle number failed; the other
    // order would skip it.
    failed = archive->ReadObject("numberOfMarkers", &count) != 0 || failed;

    SetNumberOfMarkers(count);
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const int index = static_cast<int>(i);
        // A bad matrix ends the read at once. Markers before this one then already hold their new
        // matrices, and this one may have its new position with its old variance.
        std::unique_ptr<FltMatrix> position = ReadMarkerMatrix(archive, MarkerKey("position", index), 4, 1);
        if (!position)
            return K_CASCADE_ERROR(kReadObjectFailed);
        markers_[i]->SetPosition(std::move(position));
        std::unique_ptr<FltMatrix> variance = ReadMarkerMatrix(archive, MarkerKey("variance", index), 3, 3);
        if (!variance)
            return K_CASCADE_ERROR(kReadObjectFailed);
        markers_[i]->SetVariance(std::move(variance));
    }
    // A failed head value is reported only here, after the markers have been read.
    if (failed)
        return K_CASCADE_ERROR(kReadObjectFailed);
    return 0;
}

int KCycleXYZ::WriteObject(KArchive* archive)
{
    bool failed = archive->WriteObject("cycleNumber", cycleNumber_) != 0;
    failed = archive->WriteObject("numberOfMarkers", GetNumberOfMarkers()) != 0 || failed;
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        const int index = static_cast<int>(i);
        // Position and variance are written in pairs, and the first failure ends the loop, whereas
        // a failed head value is only remembered until the end.
        if (archive->WriteObject(MarkerKey("position", index), *markers_[i]->GetPosition()) != 0 ||
            archive->WriteObject(MarkerKey("variance", index), *markers_[i]->GetVariance()) != 0)
            return K_CASCADE_ERROR(kWriteObjectFailed);
    }
    if (failed)
        return K_CASCADE_ERROR(kWriteObjectFailed);
    return 0;
}
