/*
 * Carries four numbers that describe a blink pattern for one LED and hands them to the link.
 * Encode and Decode move them in the same fixed order, which is the wire format. Decoding accepts
 * whatever numbers arrive; the LED index is tested only in the reaction, before the link is
 * called.
 */
#include "probe/core/KMessageApplicationPC2Sondrix_setFeedbackLed.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <string>

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_setFeedbackLed, 438, KMessage)

namespace {

// 43801 names a sending side the probe process does not have.
const KErrorRegistrar kErrors[] = {
    {43801, "KMessageApplicationPC2Sondrix_setFeedbackLed::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_SETFEEDBACKLED_GENERATEEVENT)", 0},
    {43800, "KMessageApplicationPC2Sondrix_setFeedbackLed::ReactToEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_SETFEEDBACKLED_REACTTOEVENT)", 0},
};

}

KMessageApplicationPC2Sondrix_setFeedbackLed::KMessageApplicationPC2Sondrix_setFeedbackLed()
    : KMessageApplicationPC2Sondrix_setFeedbackLed(0, 0, 0, 0, 0)
{
}

KMessageApplicationPC2Sondrix_setFeedbackLed::KMessageApplicationPC2Sondrix_setFeedbackLed(
    int32_t led, int32_t duration, int32_t offTime, int32_t onTime, uint16_t replyTo)
    : KMessage(replyTo), led_(led), duration_(duration), offTime_(offTime), onTime_(onTime)
{
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_setFeedbackLed::~KMessageApplicationPC2Sondrix_setFeedbackLed()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

uint16_t KMessageApplicationPC2Sondrix_setFeedbackLed::BodyLength() const
{
    // Four i32 of 4 bytes each; a field added to Encode and Decode must be counted here too.
    return 16;
}

int KMessageApplicationPC2Sondrix_setFeedbackLed::Encode(KMessageWriter& writer) const
{
    writer.WriteI32(led_);
    writer.WriteI32(duration_);
    writer.WriteI32(offTime_);
    writer.WriteI32(onTime_);
    return writer.Result();
}

int KMessageApplicationPC2Sondrix_setFeedbackLed::Decode(KMessageReader& reader)
{
    // The reads go straight into the fields and their outcome is asked for once at the end, so the
    // fields count as a received message only if the result is 0.
    reader.ReadI32(led_);
    reader.ReadI32(duration_);
    reader.ReadI32(offTime_);
    reader.ReadI32(onTime_);
    return reader.Result();
}

// A message for LED 5 therefore decodes normally and is refused here, with $led="5" in the error's
// details.
int KMessageApplicationPC2Sondrix_setFeedbackLed::ReactToEvent(KConnectionToCorvel* link)
{
    // The probe's LED models are picked by this index; another one has no LED behind it.
    if (led_ != kAcquisitionLed && led_ != kExteriorButtonLed)
        return K_ROOT_ERROR_DETAILS(kErrorReactToEvent, "$led=\"" + std::to_string(led_) + "\"");
    // Duration and times are passed on without a range check, so the special values 0 and -1 reach
    // the link unchanged.
    if (link->SetFeedbackLed(led_, duration_, offTime_, onTime_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
