#include "message/KMessageDriverProxy2T850Config_driverAlive.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "net/KNetObjectEthernetUDP.h"

// The client API's form: sending the query collects the drivers' answers.

K_IMPLEMENT_CLASS(KMessageDriverProxy2T850Config_driverAlive, 342, KMessageEmpty)

namespace {

const char* const kClass = "KMessageDriverProxy2T850Config_driverAlive";

// 34200 and 34202 are the driver's; they are registered to be shown when it reports them.
const KErrorRegistrar kErrors[] = {
    {34200, KDriverMessageErrorText(kClass, "ReactToEvent"), 0},
    {34201, KDriverMessageErrorText(kClass, "GenerateEvent"), 0},
    {34202, "KMessageDriverProxy2T850Config_driverAlive::GenerateEvent(): Error. \n \t Timeout trying to connect to driver \n\t There is no driver present, or the driver is unreachable \n\t (KMESSAGEDRIVERPROXY2T850CONFIG_DRIVERALIVE_TIMEOUT)", 0},
};

}

KMessageDriverProxy2T850Config_driverAlive::KMessageDriverProxy2T850Config_driverAlive(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    KLogger::RegisterTimingPointName(classInfo.classNumber, 0, "ReactToEvent()");
    KLogger::RegisterTimingPointName(classInfo.classNumber, 1, "GenerateEvent()");
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

int KMessageDriverProxy2T850Config_driverAlive::GenerateEvent(KT850DriverProxy* proxy)
{
    KNetObjectEthernetUDP* connection = proxy->GetConfigConnection();
    if (!connection)
        return K_ROOT_ERROR(kErrorGenerateEvent);
    // What came since the last search is no answer to this one: dropped now, it leaves the socket
    // room for the answers of drivers that answer at once.
    proxy->DropWaitingDatagrams();
    if (connection->Send(this) != 0)
        return K_CASCADE_ERROR(kErrorGenerateEvent);
    proxy->NoteDriverAliveSent(GetMessageNumber());

    // One answer per wait: the drivers are collected one by one, each within the answer wait
    // of the one before, and a wait may begin just before the collecting time is up.
    const KClock& clock = proxy->GetClock();
    const KMillisecondStamp start = clock.Now();
    int answered = 0;
    while (clock.ElapsedSince(start) < kCollectingMilliseconds) {
        if (proxy->WaitForReplyOnConfigConnection(GetMessageNumber(), kAnswerWaitMilliseconds) != 0)
            break;
        ++answered;
    }
    if (answered == 0)
        return K_CASCADE_ERROR(kErrorGenerateEvent);
    return 0;
}
