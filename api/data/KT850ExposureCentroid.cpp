/*
 * Holds the per-lens results for one marker and moves them to and from a fixed 50-byte body. The
 * accessors reach a lens through At, the one place where a lens index is checked and 7400 is
 * raised. Decode takes the whole record first and then hands it to DecodeRecord, which a caller
 * holding the record can use directly. DoOperation recomputes through the owned operation, and
 * Update runs it when a subject notifies.
 */
#include "api/data/KT850ExposureCentroid.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KT850ExposureCentroid, 74, KMessage)

namespace {

const int kLensOutOfRange = 7400;
const int kDoOperationFailed = 7413;
const int kUpdateFailed = 7414;
const int kNoOperation = 7415;

// 7401 is registered for the driver's own use; the client never raises it. The 7413 and
// 7415 texts name the cycle, as registered. 7400 starts a tree.
const KErrorRegistrar kErrors[] = {
    {kLensOutOfRange, "KT850ExposureCentroid::GetCentroid(): Error \n \t LensNr out of range (KT850EXPOSURECENTROID_LENSNROUTOFRANGE)", 1},
    {7401, "KT850ExposureCentroid::Update(): Error \n \t I was notified by the wrong object\n \t (KT850EXPOSURECENTROID_NOTIFIEDBYWRONGOBJECT)", 0},
    {kDoOperationFailed, "KT850CycleCentroid::DoOperation(): Error \n \t(KT850EXPOSURECENTROID_DOOPERATION)", 0},
    {kUpdateFailed, "KT850ExposureCentroid::Update(): Error \n \t (KT850EXPOSURECENTROID_UPDATE)", 0},
    {kNoOperation, "KT850CycleCentroid::DoOperation(): Error \n \t m_operation == 0! \n \t(KT850EXPOSURECENTROID_DOOPERATION_NOOPERATION)", 0},
};

}

// Takes ownership of the operation. Null is accepted here and shows up as 7415 when DoOperation
// runs.
KT850ExposureCentroid::KT850ExposureCentroid(std::unique_ptr<KOperation> operation)
    : operation_(std::move(operation))
{
}

// Reports the error itself, so callers need only test for null.
const KT850ExposureCentroid::Lens* KT850ExposureCentroid::At(int lens) const
{
    if (lens < 0 || lens >= kLenses) {
        K_ROOT_ERROR(kLensOutOfRange);
        return nullptr;
    }
    return &lenses_[lens];
}

// The 0 answered for a bad index looks like a measured 0; the error tree tells them apart.
float KT850ExposureCentroid::GetCentroid(int lens) const
{
    return Field(lens, &Lens::centroid);
}

// SetField calls At just for the range check, then writes to the lens array directly, since At
// hands out a const lens.
void KT850ExposureCentroid::SetCentroid(int lens, float value)
{
    SetField(lens, &Lens::centroid, value);
}

float KT850ExposureCentroid::GetCentroidStdDev(int lens) const
{
    return Field(lens, &Lens::centroidStdDev);
}

void KT850ExposureCentroid::SetCentroidStdDev(int lens, float value)
{
    SetField(lens, &Lens::centroidStdDev, value);
}

uint8_t KT850ExposureCentroid::GetCentroidVisible(int lens) const
{
    return Field(lens, &Lens::visible);
}

// Stored as given and independent of IsVisible, which looks at the error code instead.
void KT850ExposureCentroid::SetCentroidVisible(int lens, uint8_t value)
{
    SetField(lens, &Lens::visible, value);
}

uint32_t KT850ExposureCentroid::GetTimeOfMeasurement(int lens) const
{
    return Field(lens, &Lens::timeOfMeasurement);
}

void KT850ExposureCentroid::SetTimeOfMeasurement(int lens, uint32_t value)
{
    SetField(lens, &Lens::timeOfMeasurement, value);
}

uint16_t KT850ExposureCentroid::GetLastError(int lens) const
{
    return Field(lens, &Lens::errorCode);
}

void KT850ExposureCentroid::SetLastError(int lens, uint16_t value)
{
    SetField(lens, &Lens::errorCode, value);
}

uint16_t KT850ExposureCentroid::GetMaxIntensity(int lens) const
{
    return Field(lens, &Lens::maxIntensity);
}

void KT850ExposureCentroid::SetMaxIntensity(int lens, uint16_t value)
{
    SetField(lens, &Lens::maxIntensity, value);
}

uint16_t KT850ExposureCentroid::GetMinIntensity(int lens) const
{
    return Field(lens, &Lens::minIntensity);
}

void KT850ExposureCentroid::SetMinIntensity(int lens, uint16_t value)
{
    SetField(lens, &Lens::minIntensity, value);
}


// A bad index gives 0 as well, but with 7400 reported, so this is not a silent range test.
int KT850ExposureCentroid::IsVisible(int lens) const
{
    const Lens* l = At(lens);
    return l && l->errorCode == 0 ? 1 : 0;
}

// The order and widths must match the offsets in DecodeRecord: 8 bytes of head and 3 x 14 of
// lenses make the 50 that BodyLength promises. Single write results are not checked; the writer's
// result answers for them together.
int KT850ExposureCentroid::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(cycleNumber_);
    writer.WriteU16(exposureNumber_);
    writer.WriteU32(timeStamp_);
    for (const Lens& l : lenses_) {
        writer.WriteU16(l.errorCode);
        writer.WriteU16(l.maxIntensity);
        writer.WriteU16(l.minIntensity);
        writer.WriteFloat(l.centroid);
        writer.WriteFloat(l.centroidStdDev);
    }
    return writer.Result();
}

int KT850ExposureCentroid::Decode(KMessageReader& reader)
{
    KMessageRecord<kBodyLength> record;
    // Taking all 50 bytes at once is what keeps a short body from leaving some fields new and
    // others old.
    if (!reader.TakeRecord(record))
        return reader.Result();
    DecodeRecord(record);
    return 0;
}

void KT850ExposureCentroid::DecodeRecord(const KMessageRecord<kBodyLength>& record)
{
    // A lens's 14 bytes follow the 8 of the head.
    cycleNumber_ = record.U16(0);
    exposureNumber_ = record.U16(2);
    timeStamp_ = record.U32(4);
    for (std::size_t i = 0; i < kLenses; ++i) {
        Lens& l = lenses_[i];
        // Lens 2 starts at 8 + 28 = 36 and its last float, at 46, ends at byte 50, the end of the
        // record.
        const std::size_t at = 8 + 14 * i;
        l.errorCode = record.U16(at);
        l.maxIntensity = record.U16(at + 2);
        l.minIntensity = record.U16(at + 4);
        l.centroid = record.Float(at + 6);
        l.centroidStdDev = record.Float(at + 10);
    }
}

int KT850ExposureCentroid::DoOperation()
{
    // Cleared before the run, so a lens counts as visible afterwards unless the operation sets a
    // code. This happens even when there is no operation and the call fails with 7415.
    for (Lens& l : lenses_)
        l.errorCode = 0;
    return KRunOperation(this, operation_.get(),
                         {KNotifyRule::WhenChanged, false, kNoOperation, kDoOperationFailed});
}

int KT850ExposureCentroid::Update(KAnyObject*)
{
    // The subject is not looked at; a notification from any object starts the operation. 7414 is
    // added on top of the 7413 or 7415 that DoOperation reported.
    if (DoOperation() != 0)
        return K_CASCADE_ERROR(kUpdateFailed);
    return 0;
}
