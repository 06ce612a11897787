#include "launcher/app/KFernliftApp.h"

#include "api/export/KOrvaneAPILaunchClient.h"
#include "launcher/app/KFernliftOutput.h"
#include "launcher/app/KFernliftSignals.h"
#include "launcher/app/KOrvaneAPILibrary.h"

#include <iostream>
#include <sstream>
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

// The code the client API's tree holds once the driver answered a command with an error reply.
const char* const kDriverErrorReply = "29100";

// Whether the client API's last failure holds the driver's error reply: a driver answered, and
// refused. Read from the whole message, whose codes stand at its end.
bool DriverRefused(KOrvaneAPILaunchClient& api)
{
    int length = 0;
    api.GetLastErrorString(nullptr, length);
    if (length <= 0)
        return false;
    std::vector<char> buffer(static_cast<std::size_t>(length), '\0');
    if (!api.GetLastErrorString(buffer.data(), length))
        return false;
    const std::string message = buffer.data();
    const std::string prefix = "Error Codes: ";
    const std::size_t at = message.rfind(prefix);
    if (at == std::string::npos)
        return false;
    std::istringstream codes(message.substr(at + prefix.size()));
    for (std::string code; std::getline(codes, code, ':');) {
        if (code == kDriverErrorReply)
            return true;
    }
    return false;
}

}

int KFernliftApp::LaunchViaApi()
{
    const std::string noServer = corvelFailure_.empty() ? "no Corvel server on this computer was reached" : corvelFailure_;

    // Loaded now, at the first use; the client is never deleted and the facade never shut down:
    // both live until the process ends.
    std::string why;
    KFernliftSignals::SetSearch(KFernliftSignals::kClientLibrary);
    KOrvaneAPILaunchClient* const api = KOrvaneAPILibrary::GetClient(&why);
    KFernliftSignals::SetSearch(KFernliftSignals::kEnding);
    if (api == nullptr)
        return KFernliftEnd(kExitNoClientApi, noServer + ", and the client API's library cannot be used: " + why);

    std::string message;
    KFernliftSignals::SetSearch(KFernliftSignals::kMeasuringDriver);
    const int registered = api->RegisterWithDriver(std::string());
    KFernliftSignals::SetSearch(KFernliftSignals::kEnding);
    if (registered != 0) {
        if (ApiErrorMessage(*api, message)) {
            KFernliftWriteLine("Error: Failed to connect to Corvel v27. Verify if Corvel is runnning.");
            KFernliftWriteLine(message);
        }
        return KFernliftEnd(kExitNoConnection,
                            noServer
                                + (DriverRefused(*api)
                                       ? ", and the measuring driver that answered the client API refused its registration: "
                                       : ", and the client API registered with no measuring driver: ")
                                + message);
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
    KFernliftSignals::SetSearch(KFernliftSignals::kDriverLaunch);
    const int launched = cameraMode_ ? api->LaunchFtToolOfCamera(0, 0) : api->LaunchFtToolOfController(0);
    KFernliftSignals::SetSearch(KFernliftSignals::kEnding);
    if (launched != 0) {
        ApiErrorMessage(*api, message);
        return KFernliftEnd(kExitLaunchFailed, "the measuring driver did not have the " + device + " " + serialNumber
                                                   + " start its file-transfer server: " + message);
    }
    KFernliftWriteLine("Success.");
    return kExitSuccess;
}
