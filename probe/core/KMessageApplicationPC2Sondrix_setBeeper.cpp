/*
 * Carries a beep sequence of variable length between its byte form and a list of steps, and hands
 * it to the link. BodyLength, Encode and Decode share one layout and must change together. Decode
 * checks the announced step count against the body before it touches the stored sequence, and the
 * reaction lets only a sequence with steps through to the link.
 */
#include "probe/core/KMessageApplicationPC2Sondrix_setBeeper.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_setBeeper, 439, KMessage)

namespace {

// 43901 names a sending side the probe process does not have.
const KErrorRegistrar kErrors[] = {
    {43901, "KMessageApplicationPC2Sondrix_setBeeper::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_SETBEEPER_GENERATEEVENT)", 0},
    {43900, "KMessageApplicationPC2Sondrix_setBeeper::ReactToEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_SETBEEPER_REACTTOEVENT)", 0},
};

// One step on the wire is two i32, 4 + 4 bytes; Encode and Decode must agree with this.
const std::size_t kStepBytes = 8;

}

KMessageApplicationPC2Sondrix_setBeeper::KMessageApplicationPC2Sondrix_setBeeper()
    : KMessageApplicationPC2Sondrix_setBeeper(0, {}, 0)
{
}

KMessageApplicationPC2Sondrix_setBeeper::KMessageApplicationPC2Sondrix_setBeeper(int32_t duration,
                                                                                 const std::vector<KBeepStep>& steps,
                                                                                 uint16_t replyTo)
    : KMessage(replyTo), duration_(duration), steps_(steps)
{
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_setBeeper::~KMessageApplicationPC2Sondrix_setBeeper()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

uint16_t KMessageApplicationPC2Sondrix_setBeeper::BodyLength() const
{
    // The 6 is 4 bytes of duration and 2 of count. Two steps give 22 bytes; 8191 give 65534, the
    // last length that fits 16 bits.
    return ClampBodyLength(6 + kStepBytes * steps_.size());
}

int KMessageApplicationPC2Sondrix_setBeeper::Encode(KMessageWriter& writer) const
{
    writer.WriteI32(duration_);
    writer.WriteU16(static_cast<uint16_t>(steps_.size()));
    for (const KBeepStep& step : steps_) {
        writer.WriteI32(step.frequency);
        writer.WriteI32(step.duration);
    }
    return writer.Result();
}

int KMessageApplicationPC2Sondrix_setBeeper::Decode(KMessageReader& reader)
{
    uint16_t count = 0;
    int32_t duration = 0;
    // The duration goes into a local first, so a body that fails here leaves the message's old
    // duration and steps as they were.
    if (!reader.ReadI32(duration) || !reader.ReadU16(count) || !reader.Require(count, kStepBytes))
        return reader.Result();
    duration_ = duration;
    steps_.clear();
    steps_.reserve(count);
    // The single reads go unchecked because Require has already made sure that count times 8 bytes
    // are there.
    for (uint16_t i = 0; i < count; ++i) {
        KBeepStep step;
        reader.ReadI32(step.frequency);
        reader.ReadI32(step.duration);
        steps_.push_back(step);
    }
    return reader.Result();
}

int KMessageApplicationPC2Sondrix_setBeeper::ReactToEvent(KConnectionToCorvel* link)
{
    if (steps_.empty())
        return K_ROOT_ERROR_DETAILS(kErrorReactToEvent, "$steps=\"0\"");
    if (link->SetBeeper(duration_, steps_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
