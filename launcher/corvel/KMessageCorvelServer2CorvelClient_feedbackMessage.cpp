/*
 * Reads a channel, a number and a text from the server and hands all three to the client in one
 * call. Decode fills the members that ReactToEvent passes on, the channel being held in the base
 * class's value_.
 */
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_feedbackMessage.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "message/KMessageReader.h"

K_IMPLEMENT_CLASS(KMessageCorvelServer2CorvelClient_feedbackMessage, 1374, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {137400, "KMessageCorvelServer2CorvelClient_feedbackMessage::GenerateEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_FEEDBACKMESSAGE_GENERATEEVENT)", 0},
    {137401, "KMessageCorvelServer2CorvelClient_feedbackMessage::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELSERVER2CORVELCLIENT_FEEDBACKMESSAGE_GENERATEEVENT_NOCONNECTION)", 1},
    {137402, "KMessageCorvelServer2CorvelClient_feedbackMessage::ReactToEvent(): Error. \n\t (KMESSAGECORVELSERVER2CORVELCLIENT_FEEDBACKMESSAGE_REACTTOEVENT)", 0},
};

const int kErrorReactToEvent = 137402;

}

KMessageCorvelServer2CorvelClient_feedbackMessage::KMessageCorvelServer2CorvelClient_feedbackMessage()
    : KMessageUnsignedShort(65535, 0)
{
}

uint16_t KMessageCorvelServer2CorvelClient_feedbackMessage::BodyLength() const
{
    // The 6 is the u16 channel plus the u32 value; WireSize adds the text with its u16 length. The
    // text "ok" gives 6 + 4 = 10.
    return ClampBodyLength(6 + WireSize(text_));
}

int KMessageCorvelServer2CorvelClient_feedbackMessage::Decode(KMessageReader& reader)
{
    // The reads follow the wire order and are not checked one by one; the reader's result after
    // the last one stands for all three.
    reader.ReadU16(value_);
    reader.ReadU32(longValue_);
    reader.ReadString(text_);
    return reader.Result();
}

int KMessageCorvelServer2CorvelClient_feedbackMessage::ReactToEvent(KCorvelConnectionClient* client)
{
    if (client->OnFeedbackMessage(value_, longValue_, text_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
