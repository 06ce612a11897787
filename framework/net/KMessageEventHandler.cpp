/*
 * Holds the parts of the message pump that do not depend on the owner's type: error texts,
 * life-cycle logging and the pause between empty polls. The handler template calls these from its
 * constructor, destructor and reply wait, so its instances all log under one class number. The
 * error texts are compiled in only when K_NET_EVENT_HANDLER_TEXTS is nonzero.
 */
#include "net/KMessageEventHandler.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "net/KNetVariant.h"
#include "util/KTime.h"

#include <thread>

namespace {

#if K_NET_EVENT_HANDLER_TEXTS
// 17000 is registered twice; the registry keeps the first text for both operations.
const KErrorRegistrar kErrors[] = {
    {17003, "KMessageEventHandler::WaitForReply() Error \n\t Time waiting for reply exceeds timeout. (KMESSAGEEVENTHANDLER_ERROR_TIMEOUT_WAITING_FOR_REPLY)", 1},
    {17000, "KMessageEventHandler::ReactToAllPendingEvents() Error \n\t (KMESSAGEEVENTHANDLER_ERROR_REACTTOALLPENDINGEVENTS)", 0},
    {17000, "KMessageEventHandler::ReactToSomePendingEvents() Error \n\t (KMESSAGEEVENTHANDLER_ERROR_REACTTOSOMEPENDINGEVENTS)", 0},
    {17001, "KMessageEventHandler::WaitForReply() Error \n\t (KMESSAGEEVENTHANDLER_ERROR_WAITFORREPLY)", 0},
    {17004, "KMessageEventHandler::ReactToPendingEvent() Error \n\t (KMESSAGEEVENTHANDLER_ERROR_REACTTOPENDINGEVENT)", 0},
};
#endif

const int kReactToPendingEventPoint = 1;

}

void KMessageEventHandlerSupport::LogConstruction(const void* handler)
{
    KLogConstruction(kClassNumber, "KMessageEventHandler", __LINE__, handler);
    // Runs for each handler constructed, so the same two names are registered again every time.
    KLogger::RegisterTimingPointName(kClassNumber, kReactToPendingEventPoint, "ReactToPendingEvent()");
    KLogger::RegisterTimingPointName(kClassNumber, kWaitForReplyPoint, "WaitForReply()");
}

void KMessageEventHandlerSupport::LogDestruction(const void* handler)
{
    KLogDestruction(kClassNumber, __LINE__, handler);
    KLogger::UnregisterObject(handler);
}

int KMessageEventHandlerSupport::GetPauseMilliseconds()
{
    return kReplyWaitPauseMilliseconds;
}

void KMessageEventHandlerSupport::PauseBetweenPolls(const KClock& clock)
{
    // With a build pause of 0 the thread only yields and the clock is not used; otherwise the
    // handler's clock does the sleeping, so a clock supplied by the owner controls the pause.
    if (kReplyWaitPauseMilliseconds > 0)
        clock.Sleep(kReplyWaitPauseMilliseconds);
    else
        std::this_thread::yield();
}
