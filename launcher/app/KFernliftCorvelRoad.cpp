#include "launcher/app/KFernliftApp.h"

#include "launcher/app/KFernliftDescription.h"
#include "launcher/app/KFernliftOutput.h"
#include "launcher/app/KFernliftSignals.h"
#include "error/KErrorHandler.h"
#include "error/KProcessEnd.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "launcher/corvel/KSynchronousCorvelConnection.h"
#include "net/KMessageEventHandler.h"

namespace {

// How the launcher introduces itself to the Corvel server; every pending message is handled in
// each polling step.
const int kApplicationIdentifier = 0;
const char* const kApplicationName = "Fernlift";
const int kApplicationIntent = 3;
const uint32_t kTimeBudget = 0;

// The device whose remote update has a controller or camera start its file-transfer server.
const char* const kDeviceIdentifier = "Dravnet driver";

// The user message, on the debugger's channel first or on standard output first.
void ReportErrorDebugFirst()
{
    const std::string message = KFernliftErrorMessage();
    KFernliftWriteDebug(message);
    KFernliftWriteLine(message);
}

void ReportErrorOutputFirst()
{
    const std::string message = KFernliftErrorMessage();
    KFernliftWriteLine(message);
    KFernliftWriteDebug(message);
}

// What a failed request's tree cannot say in this build, where the wait for a reply has no
// text: the server did not acknowledge the request in time. Empty for any other failure, whose
// root says what happened.
std::string Unacknowledged(const std::string& request)
{
    if (KErrorHandler::GetInstance()->GetErrorCodeAt(0) != KMessageEventHandlerSupport::kErrorReplyTimeout)
        return std::string();
    return "it did not acknowledge the " + request + " within "
           + std::to_string(KCorvelConnectionClient::kReplyTimeoutMs / 1000) + " s";
}

// Why the connect failed, for the end of the client API's road: a server that refused the
// launcher, one that took it but did not acknowledge its subscription, or none reached.
std::string ConnectFailure(const KSynchronousCorvelConnection& corvel)
{
    const std::string& refusal = corvel.GetLastRefusal();
    if (!refusal.empty())
        return "the Corvel server on this computer was reached and refused the launcher (" + refusal + ")";
    const std::string unacknowledged = Unacknowledged("subscription to its notifications");
    if (!unacknowledged.empty())
        return "the Corvel server on this computer took the launcher's connection, but " + unacknowledged + " ("
               + KProcessEnd::ErrorTreeText() + ")";
    return "no Corvel server on this computer was reached (" + KProcessEnd::RootErrorText() + ")";
}

// The reason, and what the tree cannot say behind it.
std::string Failed(const std::string& why, const std::string& request)
{
    const std::string unacknowledged = Unacknowledged(request);
    return unacknowledged.empty() ? why : why + ": " + unacknowledged;
}

}

int KFernliftApp::LaunchViaCorvel()
{
    KSynchronousCorvelConnection corvel(kApplicationIdentifier, kApplicationName, kVersion, kApplicationIntent,
                                        kTimeBudget);
    corvel.SetClock(*clock_);

    // Only a server on this computer is taken.
    KFernliftSignals::SetSearch(KFernliftSignals::kCorvelServer);
    if (corvel.ConnectToCorvel("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255") != 0) {
        ReportErrorOutputFirst();
        // Not an end: the client API's road follows, whose end says this too.
        corvelFailure_ = ConnectFailure(corvel);
        return kExitNoConnection;
    }
    KFernliftSignals::SetSearch(KFernliftSignals::kCorvelKnownState);
    if (corvel.Disable() != 0) {
        KFernliftWriteLine("Failed to bring Corvel into a known state.");
        KFernliftWriteDebug("Failed to bring Corvel into a known state.\n");
        const std::string unacknowledged = Unacknowledged("Disable");
        return KFernliftEndWithErrors(kExitCorvelNotReady, "the Corvel server was not brought into a known state"
                                                               + (unacknowledged.empty() ? " (its Disable failed)"
                                                                                         : ": " + unacknowledged));
    }
    std::string document;
    KFernliftSignals::SetSearch(KFernliftSignals::kCorvelDescription);
    const int described = corvel.Describe(document);
    KFernliftSignals::SetSearch(KFernliftSignals::kEnding);
    if (described != 0) {
        ReportErrorOutputFirst();
        return KFernliftEndWithErrors(kExitCorvelNotReady,
                                      Failed("the Corvel server did not describe the installation", "Describe"));
    }

    const std::string unreadable = "the Corvel server's description of the installation cannot be read: ";
    KFernliftDescription description;
    switch (description.Read(document, cameraMode_)) {
    case KFernliftDescription::kRead:
        break;
    case KFernliftDescription::kNotWellFormed:
        KFernliftWriteDebug("KFernliftApp: Error parsing result Document\n");
        return KFernliftEnd(kExitBadDescription, unreadable + "it is not well-formed XML");
    case KFernliftDescription::kInputMissing:
        KFernliftWriteDebug("KFernliftApp: Error parsing result Document - Input field missing\n");
        return KFernliftEnd(kExitBadDescription, unreadable + "its root element holds no Input");
    case KFernliftDescription::kElementMissing:
        return KFernliftEnd(kExitBadDescription, unreadable + "it lacks " + description.GetMissingElement());
    }

    const int controllers = description.GetNumberOfControllers();
    if (controllers == 0) {
        KFernliftWriteDebug("Error: No controllers present - impossible to start FT tool!\n");
        KFernliftWriteLine("Error: No controllers present - impossible to start FT tool!");
        return KFernliftEnd(kExitNoController,
                            "the Corvel server's description names no controller of a \"Dravnet driver\" device");
    }
    if (controllers > 1) {
        KFernliftWriteDebug("Error: Multiple controllers present - switch off all other controllers\n");
        KFernliftWriteLine("Error: Multiple controllers in the system, switch off all other controllers.");
        return KFernliftEnd(kExitSeveralControllers, "the Corvel server's description names " + std::to_string(controllers)
                                                         + " controllers, where one must be on alone");
    }
    if (cameraMode_ && description.GetNumberOfCameras() == 0) {
        KFernliftWriteDebug("Error: Error: No cameras present on the controller\n");
        KFernliftWriteLine("Error: No cameras present on the controller.");
        return KFernliftEnd(kExitNoCamera, "CAMERA, and the Corvel server's description names no camera of the controller");
    }

    KFernliftWriteLine("Starting FT server on " + device_ + " IP: " + description.GetIpAddress());
    KFernliftWriteLine("Serial Number: " + description.GetSerialNumber());

    KFernliftSignals::SetSearch(KFernliftSignals::kCorvelRemoteUpdate);
    const int updated = corvel.LaunchRemoteUpdate(kDeviceIdentifier, description.GetSerialNumber(), std::string());
    KFernliftSignals::SetSearch(KFernliftSignals::kEnding);
    if (updated != 0) {
        ReportErrorDebugFirst();
        return KFernliftEndWithErrors(kExitLaunchFailed,
                                      Failed("the Corvel server did not queue the remote update that has "
                                                 + description.GetSerialNumber() + " start its file-transfer server",
                                             "request"));
    }
    corvel.DisconnectFromCorvel();
    return kExitSuccess;
}
