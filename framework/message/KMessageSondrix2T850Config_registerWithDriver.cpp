#include "message/KMessageSondrix2T850Config_registerWithDriver.h"

#include "archive/KXmlDocument.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2T850Config_registerWithDriver, 443, KMessageString)

namespace {

// Only the sending side has behaviour; the other three name operations the class does not
// override.
const KErrorRegistrar kErrors[] = {
    {44300, "KMessageSondrix2T850Config_registerWithDriver::Encode(): Error \n \t (KMESSAGESONDRIX2T850CONFIG_REGISTERWITHDRIVER_ENCODE)", 0},
    {44301, "KMessageSondrix2T850Config_registerWithDriver::Decode(): Error \n \t (KMESSAGESONDRIX2T850CONFIG_REGISTERWITHDRIVER_DECODE)", 0},
    {44302, "KMessageSondrix2T850Config_registerWithDriver::GenerateEvent(): Error. \n \t (KMESSAGESONDRIX2T850CONFIG_REGISTERWITHDRIVER_GENERATEEVENT)", 0},
    {44303, "KMessageSondrix2T850Config_registerWithDriver::ReactToEvent(): Error. \n \t (KMESSAGESONDRIX2T850CONFIG_REGISTERWITHDRIVER_REACTTOEVENT)", 0},
};

}

KMessageSondrix2T850Config_registerWithDriver::KMessageSondrix2T850Config_registerWithDriver(uint16_t replyTo)
    : KMessageString(replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

std::string KMessageSondrix2T850Config_registerWithDriver::BuildDocument(const std::string& serialNumber,
                                                                         const std::string& softwareVersion)
{
    KXmlDocument document;
    document.AddElem("Probe");
    document.AddChildElem("SerialNumber", serialNumber);
    document.AddChildElem("SoftwareVersion", softwareVersion);
    return document.GetDoc();
}

int KMessageSondrix2T850Config_registerWithDriver::GenerateEvent(KConnectionToCorvel* link)
{
    // Without a probe record there is nothing to register: the link may hold none after a
    // probe connection that it failed to pass on.
    std::string serialNumber;
    std::string softwareVersion;
    if (!link->GetProbeIdentity(serialNumber, softwareVersion))
        return K_ROOT_ERROR(kErrorGenerateEvent);
    text_ = BuildDocument(serialNumber, softwareVersion);
    return link->SendOnConfigConnection(this, kErrorGenerateEvent);
}
