/*
 * Adds a connect and a bounded wait to the base class's bind, then moves datagrams with plain send
 * and recv, whose counts both go through FinishTransfer.
 */
#include "socket/KSocketLocalDGramConnected.h"

#include "error/KErrorReport.h"
#include "socket/KSocketSystem.h"

int KSocketLocalDGramConnected::Open(const char* ownPath, const char* peerPath, int seconds, int microseconds)
{
    if (KSocketLocalDGram::Open(ownPath) != 0)
        return K_CASCADE_ERROR(4600);
    // A connect still in progress passes, because the wait for writability below gives it its
    // time; other failures end here with 4600.
    if (ConnectPeer(peerPath) != 0 && !IsConnectInProgress())
        return ReportFailureAndClose(4600, __LINE__);

    const int ready = KSocketSystemWait(descriptor_, true, seconds, microseconds);
    if (ready < 0)
        return ReportFailure(4600, false, __LINE__);
    if (ready == 0)
        return K_ROOT_ERROR(4601);
    return 0;
}

int KSocketLocalDGramConnected::Send(const void* data, int length, int* sent)
{
    // A negative length would become a huge unsigned size in send, so it is refused first.
    const long count = length < 0 ? KSocketSystemRefuseLength() : send(descriptor_, data, length, 0);
    return FinishTransfer(count, sent, 4602, __LINE__);
}

int KSocketLocalDGramConnected::Receive(void* buffer, int capacity, int* received)
{
    const long count = capacity < 0 ? KSocketSystemRefuseLength() : recv(descriptor_, buffer, capacity, 0);
    return FinishTransfer(count, received, 4603, __LINE__);
}
