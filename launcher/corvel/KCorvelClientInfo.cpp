/*
 * Stores and loads the identity of a client application through a KArchive. ReadObject and
 * WriteObject use the same keys in the same order, each chained with ||, so the first nonzero
 * return ends the chain and is topped with the class's own code. KCorvelConnection fills such an
 * object in its constructor.
 */
#include "launcher/corvel/KCorvelClientInfo.h"

#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

K_IMPLEMENT_CLASS(KCorvelClientInfo, 1341, KAnyObject)

namespace {

const KErrorRegistrar kErrors[] = {
    {KCorvelClientInfo::kErrorReadObject, "KCorvelClientInfo::ReadObject() Error  \n\t (KCORVELCLIENTINFO_READOBJECT)", 0},
    {KCorvelClientInfo::kErrorWriteObject, "KCorvelClientInfo::WriteObject() Error  \n\t (KCORVELCLIENTINFO_WRITEOBJECT)",
     0},
};

const char* const kUndefined = "Undefined";

}

KCorvelClientInfo::KCorvelClientInfo()
    : applicationDisplayName_(kUndefined), applicationVersion_(kUndefined)
{
}

KCorvelClientInfo::KCorvelClientInfo(int applicationIdentifier, const std::string& applicationDisplayName,
                                     const std::string& applicationVersion, int applicationIntent,
                                     const std::string& clientVersion, const std::string& clientIpAddress)
    : applicationIdentifier_(applicationIdentifier), applicationDisplayName_(applicationDisplayName),
      applicationVersion_(applicationVersion), applicationIntent_(applicationIntent), clientVersion_(clientVersion),
      clientIpAddress_(clientIpAddress)
{
}

int KCorvelClientInfo::ReadObject(KArchive* archive)
{
    // Read into a local first, so an unchecked number does not reach applicationIntent_, which
    // keeps its former value when the read fails.
    int intent = kNoIntent;
    if (archive->ReadObject("ApplicationIdentifier", &applicationIdentifier_) != 0
        || archive->ReadObject("ApplicationDisplayName", &applicationDisplayName_) != 0
        || archive->ReadObject("ApplicationVersion", &applicationVersion_) != 0
        || archive->ReadObject("ApplicationIntent", &intent) != 0)
        return K_CASCADE_ERROR(kErrorReadObject);
    // The range is 1 to 4: a stored 4 is kept, while 5 or -1 becomes 0.
    applicationIntent_ = intent >= kFirstIntent && intent <= kLastIntent ? intent : kNoIntent;
    if (archive->ReadObject("ClientVersion", &clientVersion_) != 0
        || archive->ReadObject("ClientIpAddress", &clientIpAddress_) != 0)
        return K_CASCADE_ERROR(kErrorReadObject);
    return 0;
}

// The intent goes out unchecked: a 7 given to the constructor is written as 7 and turns into 0
// when ReadObject loads it.
int KCorvelClientInfo::WriteObject(KArchive* archive)
{
    if (archive->WriteObject("ApplicationIdentifier", applicationIdentifier_) != 0
        || archive->WriteObject("ApplicationDisplayName", applicationDisplayName_) != 0
        || archive->WriteObject("ApplicationVersion", applicationVersion_) != 0
        || archive->WriteObject("ApplicationIntent", applicationIntent_) != 0
        || archive->WriteObject("ClientVersion", clientVersion_) != 0
        || archive->WriteObject("ClientIpAddress", clientIpAddress_) != 0)
        return K_CASCADE_ERROR(kErrorWriteObject);
    return 0;
}
