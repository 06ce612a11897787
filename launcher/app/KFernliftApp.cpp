#include "launcher/app/KFernliftApp.h"

#include "api/export/KOrvaneAPILaunchClient.h"
#include "launcher/app/KFernliftOutput.h"
#include "launcher/app/KOrvaneAPILibrary.h"

#include <iostream>
#include <vector>

int KFernliftApp::ParseArguments(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << " -------- Fernlift v" << kVersion << " -------- " << std::endl << std::endl;
        std::cerr << " usage: Fernlift <device>" << std::endl << std::endl;
        std::cerr << " <device>: CONTROLLER or CAMERA." << std::endl;
        return kExitUsage;
    }
    // ASCII letters only: other bytes stay as they are.
    device_ = argv[1];
    for (char& c : device_) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    cameraMode_ = device_ == "CAMERA";
    return 0;
}

int KFernliftApp::Execute()
{
    const int corvel = LaunchViaCorvel();
    return corvel == kExitNoConnection ? LaunchViaApi() : corvel;
}

void KFernliftApp::Exit()
{
}

namespace {

// The client API's user message for its calling thread's error tree, at most 511 characters;
// false when the library gave none.
bool ApiErrorMessage(KOrvaneAPILaunchClient& api, std::string& message)
{
    std::vector<char> buffer(512, '\0');
    int size = static_cast<int>(buffer.size());
    if (!api.GetLastErrorString(buffer.data(), size))
        return false;
    message = buffer.data();
    return true;
}

}

int KFernliftApp::LaunchViaApi()
{
    const std::string noServer = corvelFailure_.empty() ? "no Corvel server on this computer was reached" : corvelFailure_;

    // Loaded now, at the first use; the client is never deleted and the facade never shut down:
    // both live until the process ends.
    std::string why;
    KOrvaneAPILaunchClient* const api = KOrvaneAPILibrary::GetClient(&why);
    if (api == nullptr)
        return KFernliftEnd(kExitNoClientApi, noServer + ", and the client API's library cannot be used: " + why);

    std::string message;
    if (api->RegisterWithDriver(std::string()) != 0) {
        if (ApiErrorMessage(*api, message)) {
            KFernliftWriteLine("Error: Failed to connect to Corvel v27. Verify if Corvel is runnning.");
            KFernliftWriteLine(message);
        }
        return KFernliftEnd(kExitNoConnection,
                            noServer + ", and the client API registered with no measuring driver: " + message);
    }

    const int controllers = api->GetNumberOfControllers();
    if (controllers == 0) {
        KFernliftWriteLine("Error: No controllers present - impossible to start FT tool!");
        return KFernliftEnd(kExitNoController, "the measuring driver reports no controller");
    }
    if (controllers > 1) {
        KFernliftWriteLine("Error: Multiple controllers in the system, switch off all other controllers.");
        return KFernliftEnd(kExitSeveralControllers, "the measuring driver reports " + std::to_string(controllers)
                                                         + " controllers, where one must be on alone");
    }

    std::string device;
    std::string serialNumber;
    std::string ipAddress;
    if (!cameraMode_) {
        serialNumber = api->GetHardwareSerialNumberController(0);
        ipAddress = api->GetControllerIpAddress(0);
        device = "controller";
    } else {
        // A controller has the one camera position 0.
        if ((api->GetConnectedCameras(0) & 1) == 0) {
            KFernliftWriteLine("Error: No cameras present on the controller.");
            return KFernliftEnd(kExitNoCamera, "CAMERA, and the measuring driver reports no camera of the controller "
                                                   + api->GetHardwareSerialNumberController(0));
        }
        serialNumber = api->GetHardwareSerialNumberCamera(0, 0);
        ipAddress = api->GetCameraIpAddress(0, 0);
        device = "camera";
    }
    KFernliftWriteLine("Starting FT server on " + device + " IP: " + ipAddress);
    KFernliftWriteLine("Serial Number: " + serialNumber);

    // The device is named by its position, not by its serial number: a camera may have its
    // controller's number, and the search by number would find the controller.
    const int launched = cameraMode_ ? api->LaunchFtToolOfCamera(0, 0) : api->LaunchFtToolOfController(0);
    if (launched != 0) {
        ApiErrorMessage(*api, message);
        return KFernliftEnd(kExitLaunchFailed, "the measuring driver did not have the " + device + " " + serialNumber
                                                   + " start its file-transfer server: " + message);
    }
    KFernliftWriteLine("Success.");
    return kExitSuccess;
}
