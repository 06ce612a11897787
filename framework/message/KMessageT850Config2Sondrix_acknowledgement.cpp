#include "message/KMessageT850Config2Sondrix_acknowledgement.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"
#include "net/KNetObjectEthernetUDP.h"

K_IMPLEMENT_CLASS(KMessageT850Config2Sondrix_acknowledgement, 446, KMessageAcknowledgement)

namespace {

// 44600 names a sending side the class does not have.
const KErrorRegistrar kErrors[] = {
    {44600, "KMessageT850Config2Sondrix_acknowledgement::GenerateEvent(): Error. \n \t (KMESSAGET850CONFIG2SONDRIX_ACKNOWLEDGEMENT_GENERATEEVENT)", 0},
    {44601, "KMessageT850Config2Sondrix_acknowledgement::ReactToEvent(): Error. \n \t (KMESSAGET850CONFIG2SONDRIX_ACKNOWLEDGEMENT_REACTTOEVENT)", 0},
};

}

KMessageT850Config2Sondrix_acknowledgement::KMessageT850Config2Sondrix_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

int KMessageT850Config2Sondrix_acknowledgement::ReactToEvent(KConnectionToCorvel* link)
{
    KNetObjectEthernetUDP* connection = link->GetConfigConnection();
    if (!connection)
        return K_ROOT_ERROR(kErrorReactToEvent);
    // Anyone can send a datagram to the link's port; only an answer to a query of the link
    // may say where the driver is.
    if (!link->TakeDriverAliveReply(GetReplyToNumber())) {
        KReportDismissed(kErrorReactToEvent, classInfo.classNumber, __LINE__, this);
        return 0;
    }
    link->SetPeerAddress(connection->GetSenderAddress());
    if (link->OnDriverAliveReply() != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
