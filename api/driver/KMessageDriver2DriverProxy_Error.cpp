#include "api/driver/KMessageDriver2DriverProxy_Error.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_Error, 291, KMessageString)

namespace {

// 29101 is the driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {29100, "KMessageDriver2DriverProxy_Error::ReactToEvent():\n \t (successfully) received a string with error codes from the T850 driver\n \t (KMESSAGEDRIVER2DRIVERPROXY_ERROR_REACTTOEVENT_ERRORRECEIVED)", 0},
    {29101, KDriverMessageErrorText("KMessageDriver2DriverProxy_Error", "GenerateEvent"), 0},
};

const char kEntrySeparator = '\xA7';

}

KMessageDriver2DriverProxy_Error::KMessageDriver2DriverProxy_Error(uint16_t replyTo)
    : KMessageString(replyTo)
{
}

KMessageDriver2DriverProxy_Error::KMessageDriver2DriverProxy_Error(const std::string& text, uint16_t replyTo)
    : KMessageString(text, replyTo)
{
}

int KMessageDriver2DriverProxy_Error::ReactToEvent(KT850DriverProxy* proxy)
{
    proxy->SetRefusedCommand(GetReplyToNumber());
    // Without a separator the text names no entry and would leave whatever tree was there
    // before under the driver's failure.
    if (text_.find(kEntrySeparator) == std::string::npos)
        return K_ROOT_ERROR(kErrorReactToEvent);
    KErrorHandler::GetInstance()->SetErrorsFromString(text_);
    return K_CASCADE_ERROR(kErrorReactToEvent);
}
