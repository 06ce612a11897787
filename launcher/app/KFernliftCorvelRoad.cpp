#include "launcher/app/KFernliftApp.h"

#include "launcher/app/KFernliftDescription.h"
#include "launcher/app/KFernliftOutput.h"
#include "launcher/corvel/KSynchronousCorvelConnection.h"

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

}

int KFernliftApp::LaunchViaCorvel()
{
    KSynchronousCorvelConnection corvel(kApplicationIdentifier, kApplicationName, kVersion, kApplicationIntent,
                                        kTimeBudget);
    corvel.SetClock(*clock_);

    // Only a server on this computer is taken.
    if (corvel.ConnectToCorvel("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255") != 0) {
        ReportErrorOutputFirst();
        return kExitNoConnection;
    }
    if (corvel.Disable() != 0) {
        KFernliftWriteLine("Failed to bring Corvel into a known state.");
        KFernliftWriteDebug("Failed to bring Corvel into a known state.\n");
        return kExitCorvelNotReady;
    }
    std::string document;
    if (corvel.Describe(document) != 0) {
        ReportErrorOutputFirst();
        return kExitCorvelNotReady;
    }

    KFernliftDescription description;
    switch (description.Read(document, cameraMode_)) {
    case KFernliftDescription::kRead:
        break;
    case KFernliftDescription::kNotWellFormed:
        KFernliftWriteDebug("KFernliftApp: Error parsing result Document\n");
        return kExitBadDescription;
    case KFernliftDescription::kInputMissing:
        KFernliftWriteDebug("KFernliftApp: Error parsing result Document - Input field missing\n");
        return kExitBadDescription;
    case KFernliftDescription::kElementMissing:
        return kExitBadDescription;
    }

    if (description.GetNumberOfControllers() == 0) {
        KFernliftWriteDebug("Error: No controllers present - impossible to start FT tool!\n");
        KFernliftWriteLine("Error: No controllers present - impossible to start FT tool!");
        return kExitNoController;
    }
    if (description.GetNumberOfControllers() > 1) {
        KFernliftWriteDebug("Error: Multiple controllers present - switch off all other controllers\n");
        KFernliftWriteLine("Error: Multiple controllers in the system, switch off all other controllers.");
        return kExitSeveralControllers;
    }
    if (cameraMode_ && description.GetNumberOfCameras() == 0) {
        KFernliftWriteDebug("Error: Error: No cameras present on the controller\n");
        KFernliftWriteLine("Error: No cameras present on the controller.");
        return kExitNoCamera;
    }

    KFernliftWriteLine("Starting FT server on " + device_ + " IP: " + description.GetIpAddress());
    KFernliftWriteLine("Serial Number: " + description.GetSerialNumber());

    if (corvel.LaunchRemoteUpdate(kDeviceIdentifier, description.GetSerialNumber(), std::string()) != 0) {
        ReportErrorDebugFirst();
        return kExitLaunchFailed;
    }
    corvel.DisconnectFromCorvel();
    return kExitSuccess;
}
