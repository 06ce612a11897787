/*
 * Carries one colour code from the application PC to the probe's LED as a two-byte body. Decode
 * replaces the colour that the constructor set, and ReactToEvent then hands it to the link, which
 * does the actual work. Encode is the mirror of Decode, so the two and BodyLength have to change
 * together.
 */
#include "probe/core/KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed, 437, KMessage)

namespace {

// 43701 names a sending side the probe process does not have.
const KErrorRegistrar kErrors[] = {
    {43701, "KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_SETTHREECOLOUREDFEEDBACKLED_GENERATEEVENT)", 0},
    {43700, "KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::ReactToEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_SETTHREECOLOUREDFEEDBACKLED_REACTTOEVENT)", 0},
};

}

// Delegates, so an object made without arguments starts with colour 0 and logs its construction
// just once.
KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed()
    : KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed(0, 0)
{
}

KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed(
    uint16_t colour, uint16_t replyTo)
    : KMessage(replyTo), colour_(colour)
{
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::~KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

uint16_t KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::BodyLength() const
{
    // One u16, exactly what Encode writes.
    return 2;
}

int KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(colour_);
    return writer.Result();
}

int KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::Decode(KMessageReader& reader)
{
    reader.ReadU16(colour_);
    // The read's own return value is not used; the reader's result is the only status the caller
    // gets.
    return reader.Result();
}

int KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed::ReactToEvent(KConnectionToCorvel* link)
{
    // The code goes on without a range check, and any non-zero answer from the link becomes 43700
    // for the caller.
    if (link->SetThreeColouredFeedbackLed(colour_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
