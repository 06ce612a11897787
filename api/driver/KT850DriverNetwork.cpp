#include "api/driver/KT850DriverNetwork.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessage.h"
#include "message/KMessageT850Config2DriverProxy_acknowledgement.h"
#include "net/KMessageEventHandler.h"
#include "net/KNetObjectEthernetUDP.h"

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
        // A datagram that does not decode is dropped like any other that answers nothing.
        const bool taken = result == 0 && message != nullptr;
        const bool answered = taken && TakeConfigMessage(message.get(), number);
        timedOut = clock_->ElapsedSince(start) > timeoutMilliseconds;
        if (answered) {
            if (!timedOut)
                return 0;
        } else if (!taken) {
            clock_->Sleep(kIdlePauseMilliseconds);
        }
    }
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
