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

int KFernliftApp::LaunchViaApi()
{
    std::vector<char> buffer(512, '\0');
    int size = static_cast<int>(buffer.size());

    // Loaded now, at the first use; the client is never deleted and the facade never shut down:
    // both live until the process ends.
    KOrvaneAPILaunchClient* const api = KOrvaneAPILibrary::GetClient();
    if (api == nullptr)
        return kExitNoClientApi;

    if (api->RegisterWithDriver(std::string()) != 0) {
        if (api->GetLastErrorString(buffer.data(), size)) {
            KFernliftWriteLine("Error: Failed to connect to Corvel v27. Verify if Corvel is runnning.");
            KFernliftWriteLine(buffer.data());
        }
        return kExitNoConnection;
    }

    const int controllers = api->GetNumberOfControllers();
    if (controllers == 0) {
        KFernliftWriteLine("Error: No controllers present - impossible to start FT tool!");
        return kExitNoController;
    }
    if (controllers > 1) {
        KFernliftWriteLine("Error: Multiple controllers in the system, switch off all other controllers.");
        return kExitSeveralControllers;
    }

    std::string serialNumber;
    std::string ipAddress;
    if (!cameraMode_) {
        serialNumber = api->GetHardwareSerialNumberController(0);
        ipAddress = api->GetControllerIpAddress(0);
        KFernliftWriteLine("Starting FT server on controller IP: " + ipAddress);
    } else {
        // A controller has the one camera position 0.
        if ((api->GetConnectedCameras(0) & 1) == 0) {
            KFernliftWriteLine("Error: No cameras present on the controller.");
            return kExitNoCamera;
        }
        serialNumber = api->GetHardwareSerialNumberCamera(0, 0);
        ipAddress = api->GetCameraIpAddress(0, 0);
        KFernliftWriteLine("Starting FT server on camera IP: " + ipAddress);
    }
    KFernliftWriteLine("Serial Number: " + serialNumber);

    // The device is named by its position, not by its serial number: a camera may have its
    // controller's number, and the search by number would find the controller.
    const int launched = cameraMode_ ? api->LaunchFtToolOfCamera(0, 0) : api->LaunchFtToolOfController(0);
    if (launched != 0)
        return kExitLaunchFailed;
    KFernliftWriteLine("Success.");
    return kExitSuccess;
}
