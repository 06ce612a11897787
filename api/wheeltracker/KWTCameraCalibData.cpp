/*
 * Carries a camera's calibration to and from a message body and runs the self-tests of its lenses.
 * Writing and reading keep one order, count, lenses, zones, and leave the bytes of each part to
 * its own class. The size of the lens vector is the count that gets written, so a decode settles
 * the vector before the lenses read.
 */
#include "api/wheeltracker/KWTCameraCalibData.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

namespace {

// 71601 has no text of its own: the lens's entries below it say what failed.
const KErrorRegistrar kErrors[] = {
    {KWTCameraCalibData::kErrorReadData, "KWTCameraCalibData::ReadData() Error \n\t \n\t (KWTCAMERACALIBDATA_READDATA)", 0},
};

}

KWTCameraCalibData::KWTCameraCalibData(uint32_t numberOfLenses)
{
    MakeLenses(numberOfLenses);
}

const KWTLensCalibData* KWTCameraCalibData::GetLens(uint32_t index) const
{
    return index < lenses_.size() ? lenses_[index].get() : nullptr;
}

std::size_t KWTCameraCalibData::GetBodyLength() const
{
    // The 4 bytes are the lens count. Two lenses without parameters and an empty zone list give 4
    // + 2 x 216 + 2 = 438.
    std::size_t bytes = 4;
    for (const auto& lens : lenses_)
        bytes += lens->GetBodyLength();
    return bytes + domains_.GetBodyLength();
}

int KWTCameraCalibData::Encode(KMessageWriter& writer) const
{
    writer.WriteU32(GetNumberOfLenses());
    for (const auto& lens : lenses_) {
        if (lens->Encode(writer) != 0)
            return writer.Result();
    }
    domains_.Encode(writer);
    return writer.Result();
}

int KWTCameraCalibData::Decode(KMessageReader& reader)
{
    uint32_t count = 0;
    // The check comes before the allocation: a count of 3 needs 648 bytes still unread, and a
    // refused count leaves the present records alone.
    if (!reader.ReadU32(count) || !reader.Require(count, KWTLensCalibData::kFixedBodyLength))
        return reader.Result();
    // With an equal count the records are decoded in place, so pointers from GetLens stay valid;
    // otherwise MakeLenses destroys them.
    if (count != lenses_.size())
        MakeLenses(count);
    for (const auto& lens : lenses_) {
        const int code = lens->Decode(reader);
        if (code != 0)
            return code;
    }
    return domains_.Decode(reader);
}

int KWTCameraCalibData::UnitTest() const
{
    for (const auto& lens : lenses_) {
        if (lens->UnitTest() != 0)
            return K_CASCADE_ERROR(kErrorUnitTest);
    }
    return 0;
}

void KWTCameraCalibData::MakeLenses(uint32_t count)
{
    lenses_.clear();
    lenses_.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        lenses_.push_back(std::make_unique<KWTLensCalibData>(static_cast<uint16_t>(i)));
}
