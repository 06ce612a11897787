/*
 * Carries one camera-relative pose between memory and a fixed-length message body, where Encode
 * and Decode must keep the same field order because the body has no tags.
 */
#include "api/data/KCycle6D.h"

#include "geometry/Frame.h"
#include "geometry/Vector.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <iostream>

K_IMPLEMENT_CLASS(KCycle6D, 125, KCycleData)

namespace {

const double kNotMeasured = -99999.0;

}

KCycle6D::KCycle6D(std::unique_ptr<KOperation> operation)
    : KCycleData(std::move(operation)),
      pose_(Frame(Vector(1, 0, 0, 0), Vector(0, 1, 0, 0), Vector(0, 0, 1, 0),
                  Vector(kNotMeasured, kNotMeasured, kNotMeasured, 1)))
{
}

void KCycle6D::Print(std::ostream& out) const
{
    std::cout << "KCycle6D: inside zone " << zone_ << "\n";
    pose_.WriteText(out);
}

int KCycle6D::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(cycleNumber_);
    writer.WriteU16(zone_);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            writer.WriteDouble(pose_(r, c));
    return writer.Result();
}

int KCycle6D::Decode(KMessageReader& reader)
{
    KMessageRecord<kBodyLength> record;
    // The record is taken whole before a member is touched, so a failed take cannot leave a
    // half-updated pose.
    if (!reader.TakeRecord(record))
        return reader.Result();
    cycleNumber_ = record.U16(0);
    zone_ = record.U16(2);
    // The matrix starts after two 16-bit words: element (1, 2) lies at 4 + 8 * 6 = 52, and the
    // last, (2, 3), at 92, ending at byte 100.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            pose_(r, c) = record.Double(4 + 8 * static_cast<std::size_t>(4 * r + c));
    pose_(3, 0) = 0.0;
    pose_(3, 1) = 0.0;
    pose_(3, 2) = 0.0;
    pose_(3, 3) = 1.0;
    return 0;
}
