/*
 * Builds a control message on the shared value-and-text body, which does the sizing and encoding.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_controlMessage.h"

#include "error/KErrorRegistrar.h"

// Names the basic message KMessageUnsignedShort, on which KCorvelValueAndText is itself built, not
// that class in between.
K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_controlMessage, 1385, KMessageUnsignedShort)

namespace {

// The class has no reaction code.
const KErrorRegistrar kErrors[] = {
    {138500, "KMessageCorvelClient2CorvelServer_controlMessage::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_CONTROLMESSAGE_GENERATEEVENT)", 0},
    {138501, "KMessageCorvelClient2CorvelServer_controlMessage::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_CONTROLMESSAGE_GENERATEEVENT_NOCONNECTION)", 1},
};

}

// 65535 is the largest 16-bit value. The text starts empty and is filled through GetText().
KMessageCorvelClient2CorvelServer_controlMessage::KMessageCorvelClient2CorvelServer_controlMessage()
    : KCorvelValueAndText(65535)
{
}
