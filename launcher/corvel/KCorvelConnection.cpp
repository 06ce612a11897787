/*
 * Gives an application its side of a Corvel connection: it queues requests through client_ and
 * passes results, cycles, feedback, events and state changes on to registered handlers. Requests
 * wait in two first-in first-out queues, one for plain results and one for documents, and a result
 * is matched against the front entry. Handler lists change in two stages, because handlers may
 * register and unregister while Dispatch walks a list: new ones wait in deferred lists, removed
 * ones become null entries. HandleEvents settles both outside callbacks, merging before it runs
 * the client and erasing nulls after it.
 */
#include "launcher/corvel/KCorvelConnection.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "launcher/corvel/KResultCallbackHandler.h"
#include "launcher/corvel/KResultDocumentCallbackHandler.h"

#include <algorithm>
#include <cstdint>

namespace {

// Entries whose text names a cause of its own, such as 134927 with no pending request, end in 1;
// those that name just the operation end in 0.
const KErrorRegistrar kErrors[] = {
    {134900, "KCorvelConnection::HandleEvents() Error  \n\t (KCORVELCONNECTION_HANDLEEVENTS)", 0},
    {134902, "KCorvelConnection::ConnectToCorvel() Error  \n\t (KCORVELCONNECTION_CONNECTTOCORVEL)", 0},
    {134903, "KCorvelConnection::DisconnectFromCorvel() Error  \n\t (KCORVELCONNECTION_DISCONNECTFROMCORVEL)", 0},
    {134904, "KCorvelConnection::RegisterStateChangeHandler() Error  \n\t Function pointer is already registered. (KCORVELCONNECTION_REGISTERSTATECHANGEHANDLER_ALREADYREGISTERED)", 1},
    {134905, "KCorvelConnection::UnregisterStateChangeHandler() Error  \n\t Function pointer is not registered. (KCORVELCONNECTION_UNREGISTERSTATECHANGEHANDLER_NOTFOUND)", 1},
    {134906, "KCorvelConnection::UnregisterEventNotificationHandler() Error  \n\t Function pointer is already registered. (KCORVELCONNECTION_REGISTEREVENTNOTIFICATIONHANDLER_ALREADYREGISTERED)", 1},
    {134907, "KCorvelConnection::UnregisterEventNotificationHandler() Error  \n\t Function pointer is not registered. (KCORVELCONNECTION_UNREGISTEREVENTNOTIFICATIONHANDLER_NOTFOUND)", 1},
    {134908, "KCorvelConnection::RegisterFeedbackMessageHandler() Error  \n\t Function pointer is already registered. (KCORVELCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER_ALREADYREGISTERED)", 1},
    {134909, "KCorvelConnection::UnregisterFeedbackMessageHandler() Error  \n\t Function pointer is not registered. (KCORVELCONNECTION_UNREGISTERFEEDBACKMESSAGEHANDLER_NOTFOUND)", 1},
    {134910, "KCorvelConnection::RegisterCycleHandler() Error  \n\t Function pointer is already registered. (KCORVELCONNECTION_REGISTERCYCLEHANDLER_ALREADYREGISTERED)", 1},
    {134911, "KCorvelConnection::UnregisterCycleHandler() Error  \n\t Function pointer is not registered. (KCORVELCONNECTION_UNREGISTERCYCLEHANDLER_NOTFOUND)", 1},
    {134912, "KCorvelConnection::SubscribeToNotifications() Error  \n\t (KCORVELCONNECTION_SUBSCRIBETONOTIFICATIONS)", 0},
    {134913, "KCorvelConnection::QueueEnumerate() Error  \n\t (KCORVELCONNECTION_QUEUEENUMERATE)", 0},
    {134914, "KCorvelConnection::QueueDescribe() Error  \n\t (KCORVELCONNECTION_QUEUEDESCRIBE)", 0},
    {134915, "KCorvelConnection::QueueInitialise() Error  \n\t (KCORVELCONNECTION_QUEUEINITIALISE)", 0},
    {134916, "KCorvelConnection::QueueResume() Error  \n\t (KCORVELCONNECTION_QUEUERESUME)", 0},
    {134917, "KCorvelConnection::QueueDisable() Error  \n\t (KCORVELCONNECTION_QUEUEDISABLE)", 0},
    {134918, "KCorvelConnection::QueueShutdown() Error  \n\t (KCORVELCONNECTION_QUEUESHUTDOWN)", 0},
    {134919, "KCorvelConnection::QueueInputArm() Error  \n\t (KCORVELCONNECTION_QUEUEINPUTARM)", 0},
    {134920, "KCorvelConnection::QueueInputStart() Error  \n\t (KCORVELCONNECTION_QUEUEINPUTSTART)", 0},
    {134921, "KCorvelConnection::QueueInputSample() Error  \n\t (KCORVELCONNECTION_QUEUEINPUTSAMPLE)", 0},
    {134922, "KCorvelConnection::QueueInputStop() Error  \n\t (KCORVELCONNECTION_QUEUEINPUTSTOP)", 0},
    {134923, "KCorvelConnection::QueueInputDisarm() Error  \n\t (KCORVELCONNECTION_QUEUEINPUTDISARM)", 0},
    {134924, "KCorvelConnection::QueueOutputStart() Error  \n\t (KCORVELCONNECTION_QUEUEOUTPUTSTART)", 0},
    {134925, "KCorvelConnection::QueueOutputSample() Error  \n\t (KCORVELCONNECTION_QUEUEOUTPUTSAMPLE)", 0},
    {134926, "KCorvelConnection::QueueOutputStop() Error  \n\t (KCORVELCONNECTION_QUEUEOUTPUTSTOP)", 0},
    {134927, "KCorvelConnection::OnResult() Error  \n\t No requests are currently pending. (KCORVELCONNECTION_ONRESULT_NOPENDINGREQUESTS)", 1},
    {134928, "KCorvelConnection::OnResult() Error  \n\t Received result does not have the expected request id. (KCORVELCONNECTION_ONRESULT_UNEXPECTED)", 1},
    {134929, "KCorvelConnection::OnResultDocument() Error  \n\t No requests are currently pending. (KCORVELCONNECTION_ONRESULTDOCUMENT_NOPENDINGREQUESTS)", 1},
    {134930, "KCorvelConnection::OnResultDocument() Error  \n\t Received result does not have the expected request id. (KCORVELCONNECTION_ONRESULTDOCUMENT_UNEXPECTED)", 1},
    {134931, "KCorvelConnection::JoinCurrentMeasurementRun() Error  \n\t (KCORVELCONNECTION_JOINCURRENTMEASUREMENTRUN)", 0},
    {134932, "KCorvelConnection::JoinCurrentMeasurementRun() Error  \n\t Connection already has a valid measurement handle. (KCORVELCONNECTION_JOINCURRENTMEASUREMENTRUN_ALREADYJOINED)", 1},
    {134933, "KCorvelConnection::EmitMessage() Error  \n\t (KCORVELCONNECTION_EMITMESSAGE)", 0},
    {134934, "KCorvelConnection::CreateMeasurementHandle() Error  \n\t No measurement run in progress. (KCORVELCONNECTION_CREATEMEASUREMENTHANDLE_NOMEASUREMENT)", 1},
    {134935, "KCorvelConnection::SubscribeToOutputChannelGroup() Error  \n\t (KCORVELCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP)", 0},
    {134936, "KCorvelConnection::UnsubscribeFromOutputChannelGroup() Error  \n\t (KCORVELCONNECTION_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP)", 0},
    {134937, "KCorvelConnection::SubscribeToFeedbackChannel() Error  \n\t (KCORVELCONNECTION_SUBSCRIBETOFEEDBACKCHANNEL)", 0},
    {134938, "KCorvelConnection::UnsubscribeFromFeedbackChannel() Error  \n\t (KCORVELCONNECTION_UNSUBSCRIBEFROMFEEDBACKCHANNEL)", 0},
    {134939, "KCorvelConnection::DumpCoreLogs() Error  \n\t (KCORVELCONNECTION_DUMPCORELOGS)", 0},
    {134940, "KCorvelConnection::QueueKill() Error  \n\t (KCORVELCONNECTION_QUEUEKILL)", 0},
    {134941, "KCorvelConnection::QueueRemoteUpdate() Error \n\t (CORVELCONNECTION_QUEUEREMOTEUPDATE)", 0},
    {134942, "KCorvelConnection::ConnectToCorvel() Error  \n\t Already connected. (KCORVELCONNECTION_CONNECTTOCORVEL_ALREADYCONNECTED)", 1},
};

// Goes into clientInfo_ from the constructor, so the application has no say in it.
const char* const kClientVersion = "3.1.3";

// Built-in > on pointers to unrelated objects has no specified result in C++; the integer values
// give the one consistent order that Merge sorts by.
template <class Handler>
uintptr_t AddressOf(const Handler* handler)
{
    return reinterpret_cast<uintptr_t>(handler);
}

// Puts each deferred handler after the handlers of its address and before the first higher one.
template <class Handler>
void Merge(std::vector<Handler*>& active, std::vector<Handler*>& deferred)
{
    for (Handler* handler : deferred) {
        // Null entries left by Unregister have no place in the order and are stepped over. With
        // handlers at 0x10, null and 0x30 in the list, one at 0x20 goes in just before 0x30.
        auto at = std::find_if(active.begin(), active.end(), [handler](const Handler* present) {
            return present && AddressOf(present) > AddressOf(handler);
        });
        active.insert(at, handler);
    }
    // Without this the next merge would insert the same handlers a second time, and each would be
    // called twice.
    deferred.clear();
}

// std::remove moves the remaining handlers forward without reordering them, so the ascending order
// Merge relies on survives.
template <class Handler>
void EraseNulls(std::vector<Handler*>& list)
{
    list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
}

}

KCorvelConnection::KCorvelConnection(int applicationIdentifier, const std::string& applicationDisplayName,
                                     const std::string& applicationVersion, int applicationIntent,
                                     uint32_t timeBudget)
    : clientInfo_(applicationIdentifier, applicationDisplayName, applicationVersion, applicationIntent,
                  kClientVersion, std::string()),
      client_(std::make_unique<KCorvelConnectionClient>(*this, timeBudget))
{
}

// client_ comes from make_unique, and deleting its object needs the complete type
// KCorvelConnectionClient, whose header is included here.
KCorvelConnection::~KCorvelConnection() = default;

// Forgets what belongs to one session; the handlers of dropped requests are not told. -1 stands
// for no measurement handle, as it lies outside the 16-bit range of granted ones. Registered
// handlers and the request counter are left alone, so ids go on counting after a reconnect.
void KCorvelConnection::ResetRequests()
{
    measurementHandle_ = -1;
    pending_.clear();
    pendingDocuments_.clear();
}

int KCorvelConnection::ConnectToCorvel(const std::string& acceptedAddress, const std::string& acceptedMask,
                                       std::string* serverAddress, const std::string& rejectedAddress,
                                       const std::string& rejectedMask)
{
    // Comes before the connect: done afterwards, it would wipe a measurement handle granted while
    // the two calls below run.
    ResetRequests();
    if (client_->ConnectToServer(acceptedAddress, acceptedMask, serverAddress, rejectedAddress, rejectedMask) != 0)
        return KReportCascade(kErrorConnect, __LINE__, this);
    if (client_->SubscribeToNotifications(0, 0) != 0)
        return KReportCascade(kErrorConnect, __LINE__, this);
    return 0;
}

int KCorvelConnection::DisconnectFromCorvel()
{
    if (client_->DisconnectFromServer() != 0)
        return KReportCascade(kErrorDisconnect, __LINE__, this);
    // Reached only after a successful disconnect. When it fails, the pending requests and the
    // handle are kept, so results that still come in can be matched.
    ResetRequests();
    return 0;
}

// Runs one round of the client between the two list updates. Handlers registered since the last
// round are merged first, so they already see the events of this one. A handler may call this
// again from inside a callback: inCallback_ is then true and both updates are left to an outer
// round, because a Dispatch further up is still walking a list.
int KCorvelConnection::HandleEvents()
{
    if (!inCallback_)
        ApplyDeferredRegistrations();
    if (client_->HandleEvents() != 0)
        return KReportCascade(kErrorHandleEvents, __LINE__, this);
    // Skipped when the client fails. The null entries then stay in the lists, where Dispatch
    // passes over them, until a later round erases them.
    if (!inCallback_)
        ApplyDeferredRemovals();
    return 0;
}

int KCorvelConnection::GetServerState() const
{
    return client_->GetServerState();
}

const std::string& KCorvelConnection::GetLastRefusal() const
{
    return client_->GetLastRefusal();
}

// One counter serves both queues, so ids within one queue can have gaps: disable 5, describe 6 and
// update 7 leave 5 and 7 in pending_ and 6 in pendingDocuments_. A request that fails to go out
// uses up its id too. Ids have 16 bits, so 0 follows 65535.
uint16_t KCorvelConnection::NextRequestId()
{
    return requestCounter_++;
}

// The answer to this request is a document, so it waits in pendingDocuments_ and comes back
// through OnResultDocument, not OnResult.
int KCorvelConnection::QueueDescribe(KResultDocumentCallbackHandler* handler)
{
    const uint16_t id = NextRequestId();
    if (client_->QueueActionDescribe(id) != 0)
        return KReportCascade(kErrorQueueDescribe, __LINE__, this);
    // Entered only once the client has taken the request. An entry for a request that failed would
    // stay at the front, and since only the front is compared, it would block the results of all
    // requests behind it.
    pendingDocuments_.push_back({id, handler});
    return 0;
}

// Waits in pending_ together with the remote updates, so the results of both kinds are expected in
// the order the requests were made. A null handler is allowed: the result is still matched and
// taken off the queue, but nobody is told.
int KCorvelConnection::QueueDisable(KResultCallbackHandler* handler)
{
    const uint16_t id = NextRequestId();
    if (client_->QueueActionDisable(id) != 0)
        return KReportCascade(kErrorQueueDisable, __LINE__, this);
    pending_.push_back({id, handler});
    return 0;
}

int KCorvelConnection::QueueRemoteUpdate(KResultCallbackHandler* handler, const std::string& deviceId,
                                         const std::string& serialNumber, const std::string& parameters)
{
    const uint16_t id = NextRequestId();
    if (client_->QueueActionRemoteUpdate(id, deviceId, serialNumber, parameters) != 0)
        return KReportCascade(kErrorQueueRemoteUpdate, __LINE__, this);
    pending_.push_back({id, handler});
    return 0;
}

// Matches a plain result against the oldest waiting request. With 5 and 7 waiting, a result for 7
// is reported as unexpected and 5 stays at the front. Both mismatches return 0, so a stray result
// leaves an error entry but does not count as a failure for the caller.
int KCorvelConnection::OnResult(uint16_t requestId, int32_t code)
{
    // A result nobody waits for is reported and dropped; the waiting request stays.
    if (pending_.empty()) {
        KReportRoot(kErrorResultNoPending, __LINE__, this);
        return 0;
    }
    if (pending_.front().id != requestId) {
        KReportRoot(kErrorResultUnexpected, __LINE__, this);
        return 0;
    }
    // The handler is copied and the entry removed before the call, because the handler may change
    // the queue itself. If it disconnects, for example, ResetRequests empties pending_, and a
    // pop_front after the call would act on an empty queue.
    KResultCallbackHandler* handler = pending_.front().handler;
    pending_.pop_front();
    if (handler)
        handler->OnResult(code);
    return 0;
}

// Follows the rules of OnResult on the separate document queue, with error codes of its own, so a
// late document does not hold up plain results.
int KCorvelConnection::OnResultDocument(uint16_t requestId, int32_t code, const std::string& document)
{
    if (pendingDocuments_.empty()) {
        KReportRoot(kErrorDocumentNoPending, __LINE__, this);
        return 0;
    }
    if (pendingDocuments_.front().id != requestId) {
        KReportRoot(kErrorDocumentUnexpected, __LINE__, this);
        return 0;
    }
    // Copied and removed before the call for the same reason as in OnResult.
    KResultDocumentCallbackHandler* handler = pendingDocuments_.front().handler;
    pendingDocuments_.pop_front();
    if (handler)
        handler->OnResultDocument(code, document);
    return 0;
}

// Calls each live handler of one list, in ascending order of address rather than of registration.
// Entries are read afresh at each step: if the first handler unregisters the second, the second is
// null when its turn comes and is skipped. A handler registered during the walk is first called
// after a later merge.
template <class Handler, class Call>
int KCorvelConnection::Dispatch(List<Handler>& handlers, Call call)
{
    // Dispatch can be nested when a handler calls HandleEvents. Restoring the former value instead
    // of false keeps the flag set until the outermost walk ends, so its list is not changed under
    // it.
    const bool outer = inCallback_;
    inCallback_ = true;
    // Registrations only reach the deferred lists and removals only null an entry, so the list
    // keeps its length while it is walked.
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        if (handlers[i])
            call(handlers[i]);
    }
    inCallback_ = outer;
    return 0;
}

int KCorvelConnection::OnStateChange(uint16_t state)
{
    return Dispatch(stateChange_.active, [state](KStateChangeHandler* h) { h->OnStateChange(state); });
}

// All handlers get the same event pointer in turn; it is neither copied nor deleted here.
int KCorvelConnection::OnEventNotification(KCoreEvent* event)
{
    return Dispatch(eventNotification_.active, [event](KEventNotificationHandler* h) { h->OnEventNotification(event); });
}

int KCorvelConnection::OnCycle(uint16_t channel, uint32_t value, int count, KValue* const* cells)
{
    // One record is built for the whole walk and shared by all handlers of the key.
    KCorvelCycleRecord record;
    record.channel = channel;
    // A negative count is taken as 0, which gives an empty range instead of an end before the
    // start.
    record.values.assign(cells, cells + (count > 0 ? count : 0));
    // For a key nobody registered, [] adds an empty list that ApplyDeferredRemovals later drops.
    // Adding keys to a std::map does not move the other lists, so the reference Dispatch holds
    // stays valid when a handler registers under another key.
    return Dispatch(cycle_.active[Key(channel, value)],
                    [value, &record](KCycleHandler* h) { h->OnCycle(value, record); });
}

// Reaches the handlers of exactly this channel and value. They are given the value and the text
// but not the channel, so a handler registered with the same value on two channels cannot tell
// them apart by the arguments.
int KCorvelConnection::OnFeedbackMessage(uint16_t channel, uint32_t value, const std::string& text)
{
    return Dispatch(feedback_.active[Key(channel, value)],
                    [value, &text](KFeedbackMessageHandler* h) { h->OnFeedbackMessage(value, text); });
}

int KCorvelConnection::OnGrantMeasurementHandle(uint16_t handle)
{
    measurementHandle_ = handle;
    return 0;
}

int KCorvelConnection::OnRevokeMeasurementHandle(uint16_t handle)
{
    // Only the handle now held can be revoked: with 5 held, a late revocation of 4 changes
    // nothing.
    if (measurementHandle_ == handle)
        measurementHandle_ = -1;
    return 0;
}

// Puts the handler in the deferred list, also outside callbacks; it gets its first call after
// ApplyDeferredRegistrations has merged it. Both lists are searched, so a handler still waiting
// counts as registered. One that was unregistered has left just a null entry and can be registered
// again at once. A null handler is refused with the same code as a duplicate.
template <class Handler>
int KCorvelConnection::Register(List<Handler>& active, List<Handler>& deferred, Handler* handler, int code)
{
    if (!handler || std::find(active.begin(), active.end(), handler) != active.end()
        || std::find(deferred.begin(), deferred.end(), handler) != deferred.end())
        return KReportRoot(code, __LINE__, handler);
    deferred.push_back(handler);
    return 0;
}

// Takes back a registration in either stage. One that is still waiting is erased outright, since
// Dispatch does not walk the deferred lists.
template <class Handler>
int KCorvelConnection::Unregister(List<Handler>& active, List<Handler>& deferred, Handler* handler, int code)
{
    auto waiting = std::find(deferred.begin(), deferred.end(), handler);
    if (handler && waiting != deferred.end()) {
        deferred.erase(waiting);
        return 0;
    }
    // An active entry is set to null rather than erased, because erasing would shift the entries
    // behind it while Dispatch may be walking the list, and one handler would be missed.
    auto present = std::find(active.begin(), active.end(), handler);
    // The test for null is needed as well: the list can hold null entries of earlier removals, and
    // a search for null would find one of them.
    if (!handler || present == active.end())
        return KReportRoot(code, __LINE__, handler);
    *present = nullptr;
    return 0;
}

int KCorvelConnection::RegisterStateChangeHandler(KStateChangeHandler* handler)
{
    return Register(stateChange_.active, stateChange_.deferred, handler, kErrorStateChangeRegistered);
}

int KCorvelConnection::UnregisterStateChangeHandler(KStateChangeHandler* handler)
{
    return Unregister(stateChange_.active, stateChange_.deferred, handler, kErrorStateChangeNotRegistered);
}

int KCorvelConnection::RegisterEventNotificationHandler(KEventNotificationHandler* handler)
{
    return Register(eventNotification_.active, eventNotification_.deferred, handler, kErrorEventRegistered);
}

int KCorvelConnection::UnregisterEventNotificationHandler(KEventNotificationHandler* handler)
{
    return Unregister(eventNotification_.active, eventNotification_.deferred, handler, kErrorEventNotRegistered);
}

// Duplicates are looked for under this one key, so the same handler may be registered for several
// pairs of channel and value.
int KCorvelConnection::RegisterCycleHandler(uint16_t channel, uint32_t value, KCycleHandler* handler)
{
    const Key key(channel, value);
    return Register(cycle_.active[key], cycle_.deferred[key], handler, kErrorCycleRegistered);
}

// Needs the channel and value of the registration; under another pair the handler is not found and
// the error is reported.
int KCorvelConnection::UnregisterCycleHandler(uint16_t channel, uint32_t value, KCycleHandler* handler)
{
    const Key key(channel, value);
    return Unregister(cycle_.active[key], cycle_.deferred[key], handler, kErrorCycleNotRegistered);
}

int KCorvelConnection::RegisterFeedbackMessageHandler(uint16_t channel, uint32_t value,
                                                      KFeedbackMessageHandler* handler)
{
    const Key key(channel, value);
    return Register(feedback_.active[key], feedback_.deferred[key], handler, kErrorFeedbackRegistered);
}

int KCorvelConnection::UnregisterFeedbackMessageHandler(uint16_t channel, uint32_t value,
                                                        KFeedbackMessageHandler* handler)
{
    const Key key(channel, value);
    return Unregister(feedback_.active[key], feedback_.deferred[key], handler, kErrorFeedbackNotRegistered);
}

// Moves the waiting handlers into the active lists. It does nothing during a callback, since an
// insertion would shift entries under the running Dispatch and could call a handler twice. What
// waits then is merged by a later call.
void KCorvelConnection::ApplyDeferredRegistrations()
{
    if (inCallback_)
        return;
    Merge(stateChange_.active, stateChange_.deferred);
    Merge(eventNotification_.active, eventNotification_.deferred);
    for (auto& entry : cycle_.deferred)
        Merge(cycle_.active[entry.first], entry.second);
    // Merge has emptied the lists but not removed their keys; this drops them, along with the
    // empty ones that [] made in the register and unregister methods.
    cycle_.deferred.clear();
    for (auto& entry : feedback_.deferred)
        Merge(feedback_.active[entry.first], entry.second);
    feedback_.deferred.clear();
}

// Drops the null entries of each list and then each key whose list has become empty. Erasing
// invalidates the iterator to the erased key, so the walk goes on from the one erase returns.
template <class Handler>
static void EraseEmptyKeys(std::map<std::pair<uint16_t, uint32_t>, std::vector<Handler*>>& map)
{
    for (auto it = map.begin(); it != map.end();) {
        EraseNulls(it->second);
        it = it->second.empty() ? map.erase(it) : std::next(it);
    }
}

// Must not run while a list is walked: Dispatch holds its list by reference, and erasing the key
// would destroy that list during the walk.
void KCorvelConnection::ApplyDeferredRemovals()
{
    if (inCallback_)
        return;
    EraseNulls(stateChange_.active);
    EraseNulls(eventNotification_.active);
    EraseEmptyKeys(cycle_.active);
    EraseEmptyKeys(feedback_.active);
}
