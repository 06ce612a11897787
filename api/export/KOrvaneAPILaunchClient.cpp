/*
 * Puts a facade object behind the launcher's table of virtual calls and hands it out through one
 * creation function. Registration, error text and the file-transfer launches go straight to the
 * facade, while the device getters go through the system information that the facade returns.
 */
#include "KOrvaneAPILaunchClient.h"

#include "KOrvaneAPI.h"
#include "KSystemInformation.h"

#include <new>

// Forwards each call to the facade it owns; the facade answers from its system information.
// Named outside any unnamed namespace: the facade lets it ask a device by its position.
class KOrvaneAPIFacadeLaunchClient final : public KOrvaneAPILaunchClient {
public:
    int RegisterWithDriver(const std::string& preferredDriver) override { return api_.RegisterWithDriver(preferredDriver); }
    bool GetLastErrorString(char* buffer, int& length) override { return api_.GetLastErrorString(buffer, length); }

    int GetNumberOfControllers() override { return Information().GetNumberOfControllers(); }
    std::string GetHardwareSerialNumberController(int controller) override
    {
        return Information().GetHardwareSerialNumberController(controller);
    }
    std::string GetControllerIpAddress(int controller) override { return Information().GetControllerIpAddress(controller); }
    unsigned short GetConnectedCameras(int controller) override { return Information().GetConnectedCameras(controller); }
    std::string GetHardwareSerialNumberCamera(int controller, int camera) override
    {
        return Information().GetHardwareSerialNumberCamera(controller, camera);
    }
    std::string GetCameraIpAddress(int controller, int camera) override
    {
        return Information().GetCameraIpAddress(controller, camera);
    }

    int LaunchFtTool(const std::string& serialNumber) override { return api_.LaunchFtTool(serialNumber); }
    int LaunchFtToolOfController(int controller) override { return api_.LaunchFtToolOfController(controller); }
    int LaunchFtToolOfCamera(int controller, int camera) override { return api_.LaunchFtToolOfCamera(controller, camera); }

private:
    // Fetched from the facade on each call and not kept here, so a getter works on the object the
    // facade names at that moment.
    KSystemInformation& Information() { return *api_.GetSystemInformation(); }

    KOrvaneAPI api_;
};

// C linkage keeps the symbol's name unmangled, so it matches the text in
// K_ORVANEAPI_LAUNCH_CLIENT_FUNCTION; rename both together.
extern "C" KOrvaneAPILaunchClient* KOrvaneAPICreateLaunchClient()
{
    try {
        // An exception from the facade's constructor, which runs as part of this expression, ends
        // in the handler below just as a failed allocation does.
        return new KOrvaneAPIFacadeLaunchClient;
    } catch (...) {
        return nullptr;
    }
}
