// A program of the library's users that takes the launch client's declaration from the guide:
// guide_declaration.h is the listing docs/api.md shows, which the test writes beside this file.
// It makes each of the interface's calls and prints what each answers.
#include "guide_declaration.h"

#include <cstdio>
#include <string>

// The codes of the calling thread's error tree, as the message lists them.
static std::string Codes(KOrvaneAPILaunchClient& client)
{
    char message[512] = {};
    int length = sizeof message;
    if (!client.GetLastErrorString(message, length))
        return "no message";
    const std::string text = message;
    const std::string::size_type codes = text.find("Error Codes: ");
    return codes == std::string::npos ? text : text.substr(codes);
}

int main()
{
    KOrvaneAPILaunchClient* const client = KOrvaneAPICreateLaunchClient();
    if (client == nullptr) {
        std::printf("no client\n");
        return 1;
    }
    const int registered = client->RegisterWithDriver("");
    std::printf("register %d\n", registered);
    if (registered != 0)
        std::printf("%s\n", Codes(*client).c_str());
    const int controllers = client->GetNumberOfControllers();
    std::printf("controllers %d\n", controllers);
    for (int c = 0; c < controllers; ++c)
        std::printf("controller %d %s %s cameras %u camera %s %s\n", c,
                    client->GetHardwareSerialNumberController(c).c_str(), client->GetControllerIpAddress(c).c_str(),
                    static_cast<unsigned>(client->GetConnectedCameras(c)),
                    client->GetHardwareSerialNumberCamera(c, 0).c_str(), client->GetCameraIpAddress(c, 0).c_str());
    std::printf("launch C1002 %d\n", client->LaunchFtTool("C1002"));
    std::printf("launch controller 0 %d\n", client->LaunchFtToolOfController(0));
    std::printf("launch camera 1 0 %d\n", client->LaunchFtToolOfCamera(1, 0));
    const int noController = client->LaunchFtToolOfController(2);
    std::printf("launch controller 2 %d %s\n", noController, Codes(*client).c_str());
    const int noCamera = client->LaunchFtToolOfCamera(0, 1);
    std::printf("launch camera 0 1 %d %s\n", noCamera, Codes(*client).c_str());
    return 0;
}
