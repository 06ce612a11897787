/*
 * Turns queued requests on a KCorvelConnection into calls that return once the outcome is known. A
 * request lowers the arrival flag of its kind, queues itself with the results handler and polls in
 * Wait; the connection calls back into the handler, which records the outcome and raises the flag
 * that ends the loop. Plain results and results with a document have separate flags, while the
 * outcome text is common to both. Connecting, disconnecting and the state queries are passed
 * straight to the connection. Everything runs on one thread, so the shared fields carry no lock.
 */
#include "launcher/corvel/KSynchronousCorvelConnection.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnection.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "util/KClock.h"

#include <string>

namespace {

// Most of these belong to operations of the facade that the launcher does not use; their texts
// are registered so that a tree holding them reads well.
const KErrorRegistrar kErrors[] = {
    {135200, "KSynchronousCorvelConnection::HandleEvents() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_HANDLEEVENTS)", 0},
    {135202, "KSynchronousCorvelConnection::ConnectToCorvel() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_CONNECTTOCORVEL)", 0},
    {135203, "KSynchronousCorvelConnection::DisconnectFromCorvel() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_DISCONNECTFROMCORVEL)", 0},
    {135204, "KSynchronousCorvelConnection::RegisterStateChangeHandler() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_REGISTERSTATECHANGEHANDLER)", 0},
    {135205, "KSynchronousCorvelConnection::UnregisterStateChangeHandler() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_UNREGISTERSTATECHANGEHANDLER)", 0},
    {135206, "KSynchronousCorvelConnection::RegisterEventNotificationHandler() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_REGISTEREVENTNOTIFICATIONHANDLER)", 0},
    {135207, "KSynchronousCorvelConnection::UnregisterEventNotificationHandler() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_UNREGISTEREVENTNOTIFICATIONHANDLER)", 0},
    {135208, "KSynchronousCorvelConnection::SubscribeToNotifications() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_SUBSCRIBETONOTIFICATIONS)", 0},
    {135209, "KSynchronousCorvelConnection::Enumerate() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_ENUMERATE)", 0},
    {135210, "KSynchronousCorvelConnection::Describe() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_DESCRIBE)", 0},
    {135211, "KSynchronousCorvelConnection::Initialise() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_INITIALISE)", 0},
    {135212, "KSynchronousCorvelConnection::Resume() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_RESUME)", 0},
    {135213, "KSynchronousCorvelConnection::Disable() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_DISABLE)", 0},
    {135214, "KSynchronousCorvelConnection::Shutdown() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_SHUTDOWN)", 0},
    {135215, "KSynchronousCorvelConnection::JoinCurrentMeasurementRun() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_JOINCURRENTMEASUREMENTRUN)", 0},
    {135217, "KSynchronousCorvelConnection::CreateMeasurementHandle() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_CREATEMEASUREMENTHANDLE)", 0},
    {135218, "KSynchronousCorvelConnection::DumpCoreLogs() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_DUMPCORELOGS)", 0},
    {135219, "KSynchronousCorvelConnection::Kill() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_KILL)", 0},
    {135220, "KSynchronousCorvelConnection::LaunchRemoteUpdate() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_LAUNCHREMOTEUPDATE)", 0},
    {135221, "KSynchronousCorvelConnection::WaitForResult() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_WAITFRORESULT)", 0},
    {135222, "KSynchronousCorvelConnection::WaitForResultDocument() \n\t (KSYNCHRONOUSCORVELCONNECTION_WAITFORRESULTDOCUEMNT)", 0},
    {135223, "KSynchronousCorvelConnection::WaitForResult() Error \n\t Waiting for result timed out (KSYNCHRONOUSCORVELCONNECTION_WAITFORRESULT_TIMEOUT)", 1},
    {135224, "KSynchronousCorvelConnection::WaitForResultDocument() Error \n\t Waiting for result-document timed out (KSYNCHRONOUSCORVELCONNECTION_WAITFORRESULTDOCUMENT_TIMEOUT)", 1},
    {135225, "KSynchronousCorvelConnection::EmitMessage() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_EMITMESSAGE)", 0},
    {135226, "KSynchronousCorvelConnection::OutputStart() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_OUTPUTSTART)", 0},
    {135227, "KSynchronousCorvelConnection::OutputStop() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_OUTPUTSTOP)", 0},
    {135228, "KSynchronousCorvelConnection::OutputSample() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_OUTPUTSAMPLE)", 0},
    {135229, "KSynchronousCorvelConnection::InputStart() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_INPUTSTART)", 0},
    {135230, "KSynchronousCorvelConnection::InputSample() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_INPUTSAMPLE)", 0},
    {135231, "KSynchronousCorvelConnection::InputStop() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_INPUTSTOP)", 0},
    {135232, "KSynchronousCorvelConnection::InputArm() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_INPUTARM)", 0},
    {135233, "KSynchronousCorvelConnection::InputDisarm() Error  \n\t (KSYNCHRONOUSCORVELCONNECTION_INPUTDISARM)", 0},
    {135234, "KSynchronousCorvelConnection::SubscribeToFeedbackChannel() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_SUBSCRIBETOFEEDBACKCHANNEL)", 0},
    {135235, "KSynchronousCorvelConnection::UnsubscribeFromFeedbackChannel() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_UNSUBSCRIBEFROMFEEDBACKCHANNEL)", 0},
    {135236, "KSynchronousCorvelConnection::SubscribeToOutputChannelGroup() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_SUBSCRIBETOOUTPUTCHANNELGROUP)", 0},
    {135237, "KSynchronousCorvelConnection::UnsubscribeFromOutputChannelGroup() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP)", 0},
    {135238, "KSynchronousCorvelConnection::RegisterFeedbackMessageHandler() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_REGISTERFEEDBACKMESSAGEHANDLER)", 0},
    {135239, "KSynchronousCorvelConnection::UnregisterFeedbackMessageHandler() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_UNREGISTERFEEDBACKMESSAGEHANDLER)", 0},
    {135240, "KSynchronousCorvelConnection::RegisterCycleHandler() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_REGISTERCYCLEHANDLER)", 0},
    {135241, "KSynchronousCorvelConnection::UnregisterCycleHandler() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_UNREGISTERCYCLEHANDLER)", 0},
};

// The pause after a polling step that brought no result. If each pause lasts at least this long, a
// wait of 5000 ms makes at most 5000 steps.
const int kPollSleepMs = 1;

}

// The handler is given *this before construction has finished, which works because its constructor
// only stores the reference. No callback may reach it until the remaining members are initialised.
KSynchronousCorvelConnection::KSynchronousCorvelConnection(int applicationIdentifier,
                                                           const std::string& applicationDisplayName,
                                                           const std::string& applicationVersion,
                                                           int applicationIntent, uint32_t timeBudget)
    : connection_(std::make_unique<KCorvelConnection>(applicationIdentifier, applicationDisplayName,
                                                      applicationVersion, applicationIntent, timeBudget)),
      resultsHandler_(std::make_unique<ResultsHandler>(*this)),
      clock_(&KClock::System())
{
}

// The explicit order matters: connection_ is declared before resultsHandler_, and members are
// destroyed in reverse order of declaration, so without these resets the handler would go first.
KSynchronousCorvelConnection::~KSynchronousCorvelConnection()
{
    // The connection first: it may still refer to the handler while it is torn down.
    connection_.reset();
    resultsHandler_.reset();
}

// The facade and the connection's client each have a clock, and both must be switched together.
// Otherwise Wait would measure its limit on one clock while the waits inside the connection ran on
// another.
void KSynchronousCorvelConnection::SetClock(const KClock& clock)
{
    clock_ = &clock;
    connection_->GetClient().SetClock(clock);
}

// The order of the arguments is the accepted pair, the output pointer, then the rejected pair.
// Four of the five are strings, so a swapped address and mask would compile without complaint.
int KSynchronousCorvelConnection::ConnectToCorvel(const std::string& acceptedAddress, const std::string& acceptedMask,
                                                  std::string* serverAddress, const std::string& rejectedAddress,
                                                  const std::string& rejectedMask)
{
    if (connection_->ConnectToCorvel(acceptedAddress, acceptedMask, serverAddress, rejectedAddress, rejectedMask) != 0)
        return K_CASCADE_ERROR(kErrorConnectToCorvel);
    return 0;
}

// Leaves the flags, the outcome text and the stored document as they are; only a new request or a
// delivered result changes them.
int KSynchronousCorvelConnection::DisconnectFromCorvel()
{
    if (connection_->DisconnectFromCorvel() != 0)
        return K_CASCADE_ERROR(kErrorDisconnectFromCorvel);
    return 0;
}

// The facade keeps no copy of the state and makes no polling step of its own here.
int KSynchronousCorvelConnection::GetServerState() const
{
    return connection_->GetServerState();
}

const std::string& KSynchronousCorvelConnection::GetLastRefusal() const
{
    return connection_->GetLastRefusal();
}

int KSynchronousCorvelConnection::Disable()
{
    // Lowered before the request is queued, so that a result delivered while the queueing call is
    // still running counts. Lowering it afterwards would discard that result and leave the wait to
    // run into its time-out.
    resultArrived_ = false;
    if (connection_->QueueDisable(resultsHandler_.get()) != 0)
        return K_CASCADE_ERROR(kErrorDisable);
    // The operation's code goes on top of what the wait reported: a time-out gives the root 135223
    // with 135213 above it, while a failure result has 135221 directly below 135213.
    if (WaitForResult() != 0)
        return K_CASCADE_ERROR(kErrorDisable);
    return 0;
}

// Waits on the document flag, so a plain result that comes in meanwhile does not end this wait.
int KSynchronousCorvelConnection::Describe(std::string& document)
{
    documentArrived_ = false;
    if (connection_->QueueDescribe(resultsHandler_.get()) != 0)
        return K_CASCADE_ERROR(kErrorDescribe);
    resultDocument_.clear();
    if (WaitForResultDocument() != 0)
        return K_CASCADE_ERROR(kErrorDescribe);
    // Reached only after a successful wait, so on every failure path the caller's string keeps its
    // former content. The facade's own copy stays until the next description replaces it.
    document = resultDocument_;
    return 0;
}

// Uses the same flag as Disable, since both are answered by a result without a document. The
// connection takes three strings in the order device, serial number, parameters, which the
// compiler cannot check.
int KSynchronousCorvelConnection::LaunchRemoteUpdate(std::string deviceId, std::string serialNumber,
                                                     std::string parameters)
{
    resultArrived_ = false;
    if (connection_->QueueRemoteUpdate(resultsHandler_.get(), deviceId, serialNumber, parameters) != 0)
        return K_CASCADE_ERROR(kErrorLaunchRemoteUpdate);
    if (WaitForResult() != 0)
        return K_CASCADE_ERROR(kErrorLaunchRemoteUpdate);
    return 0;
}

// Does not lower the flag itself. Called again without a new request, it finds the flag still
// raised and returns the earlier outcome at once, without polling.
int KSynchronousCorvelConnection::WaitForResult()
{
    return Wait(resultArrived_, kErrorWaitForResult, kErrorWaitForResultTimeout);
}

int KSynchronousCorvelConnection::WaitForResultDocument()
{
    return Wait(documentArrived_, kErrorWaitForResultDocument, kErrorWaitForResultDocumentTimeout);
}

// The flag comes in by reference because the handler changes the member during HandleEvents; a
// copy would never turn true and every wait would time out. When the result came in before the
// call, the loop is skipped and only the outcome is judged.
int KSynchronousCorvelConnection::Wait(const bool& arrived, int failureCode, int timeoutCode)
{
    // The limit counts from here and not from the moment the request was queued, so time spent in
    // the queueing call is not taken from the 5000 ms.
    const KMillisecondStamp start = clock_->Now();
    // The limit is read before each step, so a wait makes at least one step unless the result
    // was in before it began.
    while (!arrived) {
        // With 4999 ms elapsed one more step is made; with 5000 the loop ends.
        if (clock_->ElapsedSince(start) >= kResultTimeoutMs)
            break;
        // A failed step ends the wait immediately, without a look at the flag, so the failure is
        // reported even if a result came in during the same step.
        if (connection_->HandleEvents() != 0)
            return KReportCascade(failureCode, __LINE__, this);
        // Saves the pause once the result is in.
        if (arrived)
            break;
        clock_->Sleep(kPollSleepMs);
    }
    // The flag decides here and not the time: a result delivered by a last step that overran the
    // limit still counts. Until this test has passed, resultText_ may hold the outcome of an
    // earlier request and must not be read.
    if (!arrived)
        return KReportRoot(timeoutCode, __LINE__, this);
    // A non-empty text is the only sign of a failure result, as the code given to the handler is
    // not kept.
    if (!resultText_.empty())
        return KReportCascade(failureCode, __LINE__, this);
    return 0;
}

// Must be called while the error tree still describes the result, because the text is taken from
// the tree at this moment. The code itself matters only as zero or not, except with an empty tree:
// code 7 then gives the text "7".
void KSynchronousCorvelConnection::RecordResultText(int code)
{
    if (code == 0) {
        resultText_.clear();
        return;
    }
    resultText_ = KErrorHandler::GetInstance()->GetErrorCodeListRootFirst();
    // A failure must never read as success, even from a tree nobody filled.
    if (resultText_.empty())
        resultText_ = std::to_string(code);
}

// Raising the flag is what ends the loop in Wait once the current polling step returns.
void KSynchronousCorvelConnection::ResultsHandler::OnResult(int code)
{
    facade_.RecordResultText(code);
    facade_.resultArrived_ = true;
}

// The document is stored for a failure code too, but Describe does not hand it on, because its
// wait then fails. The string is copied, so the connection may drop its own after the call.
void KSynchronousCorvelConnection::ResultsHandler::OnResultDocument(int code, const std::string& document)
{
    facade_.RecordResultText(code);
    facade_.resultDocument_ = document;
    facade_.documentArrived_ = true;
}
