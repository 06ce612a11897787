#include "api/driver/KT850DriverNetwork.h"

#include "api/net/KSocketLayer.h"
#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogger.h"
#include "message/KMessage.h"
#include "message/KMessageT850Config2DriverProxy_acknowledgement.h"
#include "net/KMessageEventHandler.h"
#include "net/KNetObjectEthernetUDP.h"
#include "socket/KSocket.h"

#include <algorithm>
#include <cstdint>

namespace {

// 35100 names an operation the class does not have.
const KErrorRegistrar kErrors[] = {
    {35100, "KT850DriverNetwork::ReactToAllPendingEventsOnConfigConnection(): Error\n \t (KT850DRIVERNETWORK_ERROR_REACTTOALLPENDINGEVENTSONCONFIGCONNECTION)", 0},
    {35101, "KT850DriverNetwork::WaitForReplyOnConfigConnection(): Error \n \t (KT850DRIVERNETWORK_WAITFORREPLYONCONFIGCONNECTION)", 0},
};

constexpr int32_t kConfigBufferSize = 256;
constexpr int kIdlePauseMilliseconds = 1;

}

KT850DriverNetwork::KT850DriverNetwork() = default;

KT850DriverNetwork::~KT850DriverNetwork() = default;

int KT850DriverNetwork::ReactToEvent(KMessage*)
{
    return K_ROOT_ERROR(1);
}

int KT850DriverNetwork::GenerateEvent(KMessage*)
{
    return K_ROOT_ERROR(1);
}

void KT850DriverNetwork::OpenConfigConnection()
{
    // A connection whose socket could not be made, or was closed by a failed receive, is made
    // again, not kept for good.
    if (configConnection_ && !configConnection_->IsConnectionLost())
        return;
    configConnection_.reset();
    configConnection_ = std::make_unique<KNetObjectEthernetUDP>(kConfigBufferSize, kConfigBufferSize,
                                                                kConfigServiceGroup, kConfigServicePort, 0,
                                                                true, false, 0, 0);
    configPendingReplies_ = KPendingReplyList();
    // What the system gives is taken: a socket of the default size still works, it only drops
    // sooner what nobody reads.
    const KSocket* socket = configConnection_->GetSocket();
    if (socket && socket->GetDescriptor() != -1)
        static_cast<void>(AskForReceiveBuffer_Orvane(static_cast<KSocketHandle>(socket->GetDescriptor()),
                                                     kConfigReceiveBufferBytes));
}

void KT850DriverNetwork::DropWaitingDatagrams()
{
    if (!configConnection_)
        return;
    bool unreadable = false;
    {
        // Each datagram that cannot be read is an error of its own: only one line for them all
        // goes to the event log.
        const KLogger::ErrorEventsHeld held;
        for (int read = 0; read < kDatagramsDroppedBeforeQuery; ++read) {
            KMessage* received = nullptr;
            const int result = configConnection_->Receive(received);
            const std::unique_ptr<KMessage> message(received);
            if ((result == 0 && !message) || (result != 0 && configConnection_->IsConnectionLost()))
                break;
            unreadable = unreadable || result != 0;
        }
    }
    if (unreadable)
        KReportDismissed(KErrorHandler::GetInstance()->GetRootErrorCode(), kClassNumber, __LINE__, this);
}

int KT850DriverNetwork::WaitForReplyOnConfigConnection(uint16_t number, int32_t timeoutMilliseconds)
{
    if (!configConnection_)
        return K_ROOT_ERROR(kErrorWaitForReplyOnConfigConnection);
    configPendingReplies_.EraseAt(configPendingReplies_.Find(number));
    configPendingReplies_.Insert(number);

    const KMillisecondStamp start = clock_->Now();
    bool timedOut = false;
    for (;;) {
        if (timedOut) {
            configPendingReplies_.EraseAt(configPendingReplies_.Find(number));
            K_ROOT_ERROR(KMessageEventHandlerSupport::kErrorReplyTimeout);
            return K_CASCADE_ERROR(kErrorWaitForReplyOnConfigConnection);
        }
        KMessage* received = nullptr;
        const int result = configConnection_->Receive(received);
        const std::unique_ptr<KMessage> message(received);
        // A connection that is gone answers nothing more: the wait ends now, not at its limit.
        if (result != 0 && configConnection_->IsConnectionLost()) {
            configPendingReplies_.EraseAt(configPendingReplies_.Find(number));
            return K_CASCADE_ERROR(kErrorWaitForReplyOnConfigConnection);
        }
        // Anyone can send to the connection's port. A datagram that does not decode costs itself
        // alone: it is dropped, and the next one is read at once, so that a sender of junk faster
        // than a pause per datagram cannot bury the answer, or fill the socket until it is lost.
        if (result != 0)
            KReportDismissed(result, kClassNumber, __LINE__, this);
        const bool came = result != 0 || message != nullptr;
        const bool answered = message != nullptr && result == 0 && TakeConfigMessage(message.get(), number);
        timedOut = clock_->ElapsedSince(start) > timeoutMilliseconds;
        if (answered && !timedOut)
            return 0;
        if (!came && !timedOut)
            WaitForDatagram(start, timeoutMilliseconds);
    }
}

void KT850DriverNetwork::WaitForDatagram(const KMillisecondStamp& start, int32_t timeoutMilliseconds)
{
    // Until the next datagram comes or the time is up (a millisecond past it, so that a wait that
    // runs out finds it passed); a pause where the clock cannot block on the socket.
    const long long left = static_cast<long long>(timeoutMilliseconds) - clock_->ElapsedSince(start) + 1;
    if (!clock_->WaitForInput(*configConnection_, static_cast<int>(std::min<long long>(left, INT32_MAX))))
        clock_->Sleep(kIdlePauseMilliseconds);
}

bool KT850DriverNetwork::TakeConfigMessage(KMessage* message, uint16_t number)
{
    // The service sends nothing but acknowledgements. Anything else on this connection (a
    // driver's reply among them, which would change the proxy) is not reacted to.
    if (!message->IsObjectKindOf(KMessageT850Config2DriverProxy_acknowledgement::classInfo.classNumber)
        || !AnswersDriverAlive(message->GetReplyToNumber()))
        return false;
    if (ReactToEvent(message) != 0)
        return false;
    configPendingReplies_.SetReplied(message->GetReplyToNumber());
    return configPendingReplies_.EraseIfReplied(number);
}
