/*
 * Sends one message and derives both error codes from its class number: a class number of 1350
 * would give 135001 without a connection and 135000 for a failed send.
 */
#include "launcher/corvel/KCorvelClientMessage.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "net/KNetObjectEthernetTCP.h"

int SendToCorvelServer(KMessage& message, KCorvelConnectionClient* client)
{
    const int codes = message.GetClassID() * 100;
    KNetObjectEthernetTCP* connection = client ? client->GetClientServerConnection() : nullptr;
    if (!connection)
        return KReportRoot(codes + 1, __LINE__, &message);
    if (connection->Send(&message) != 0)
        return KReportCascade(codes, __LINE__, &message);
    return 0;
}
