/*
 * Registers the feedback subscription under number 1401 and extends the common subscription body
 * with a flag. BodyLength and Encode describe the same layout and must change together.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel.h"

#include "error/KErrorRegistrar.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel, 1401, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {140100, "KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOFEEDBACKCHANNEL_GENERATEEVENT)", 0},
    {140101, "KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOFEEDBACKCHANNEL_GENERATEEVENT_NOCONNECTION)", 1},
    {140102, "KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOFEEDBACKCHANNEL_REACTTOEVENT)", 0},
};

}

KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel::KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel()
    : KCorvelSubscription(0, 0)
{
}

uint16_t KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel::BodyLength() const
{
    // The u16 and u32 of the subscription take 6 bytes and the flag 2 more.
    return 8;
}

int KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel::Encode(KMessageWriter& writer) const
{
    // The base part goes first because the flag follows it in the body.
    KCorvelSubscription::Encode(writer);
    // The comparison comes before the narrowing: a flag of 65536 is sent as 1, where a plain cut
    // to 16 bits would give 0.
    writer.WriteU16(flag_ != 0 ? 1 : 0);
    return writer.Result();
}
