/*
 * Sends messages on either connection of the link, reporting the caller's code on failure, and
 * matches driver replies against a small ring of outstanding query numbers.
 */
#include "message/KConnectionToCorvel.h"

#include "error/KErrorReport.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"

int KConnectionToCorvel::SendOnConfigConnection(KMessage* message, int code)
{
    return SendOn(GetConfigConnection(), message, code);
}

int KConnectionToCorvel::SendOnCommandConnection(KMessage* message, int code)
{
    return SendOn(GetCommandConnection(), message, code);
}

int KConnectionToCorvel::SendOn(KNetObject* connection, KMessage* message, int code)
{
    if (!connection)
        return KReportRoot(code, __LINE__, message);
    if (connection->Send(message) != 0)
        return KReportCascade(code, __LINE__, message);
    return 0;
}

void KConnectionToCorvel::NoteDriverAliveSent(uint16_t number)
{
    outstanding_[next_] = number;
    // The ninth unanswered query overwrites the first.
    next_ = (next_ + 1) % kOutstandingQueries;
}

bool KConnectionToCorvel::TakeDriverAliveReply(uint16_t replyTo)
{
    // Free places hold 0, so without this test a reply to 0 would match one of them.
    if (replyTo == 0)
        return false;
    for (uint16_t number : outstanding_) {
        if (number == replyTo) {
            outstanding_.fill(0);
            return true;
        }
    }
    return false;
}
