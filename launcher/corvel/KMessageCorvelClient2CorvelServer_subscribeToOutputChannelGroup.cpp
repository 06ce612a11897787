/*
 * Registers the output channel group subscription under number 1400 and appends one 16-bit value
 * to the common subscription body. BodyLength must match what Encode writes, so a new field has to
 * be added to both.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup.h"

#include "error/KErrorRegistrar.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup, 1400, KMessageUnsignedShort)

namespace {

// 140001 keeps its misspelt symbol.
const KErrorRegistrar kErrors[] = {
    {140000, "KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_GENERATEEVENT)", 0},
    {140001, "KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOOUPUTCHANNELGROUP_GENERATEEVENT_NOCONNECTION)", 1},
    {140002, "KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_REACTTOEVENT)", 0},
};

}

// The values start at 0; the last one is set afterwards through the reference from GetLastValue.
KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup::KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup()
    : KCorvelSubscription(0, 0)
{
}

uint16_t KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup::BodyLength() const
{
    // 2 + 4 bytes from the subscription and 2 for the last value.
    return 8;
}

int KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup::Encode(KMessageWriter& writer) const
{
    KCorvelSubscription::Encode(writer);
    writer.WriteU16(lastValue_);
    // The base call's own return value is not used; the result is taken from the writer after the
    // last write.
    return writer.Result();
}
