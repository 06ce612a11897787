// A first measuring application: it registers with the measuring driver on this computer, writes
// default settings with four markers, starts measuring and prints the first marker of ten new
// cycles. Built from the installed OrvaneAPI package alone (examples/CMakeLists.txt).

#include <OrvaneAPI/KDataXYZ.h>
#include <OrvaneAPI/KOrvaneAPI.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The calling thread's error message: "Error Codes: " and the codes of its error tree, the
// failed call's first and its cause (the root) last.
static std::string ErrorMessage(KOrvaneAPI& api)
{
    int length = 0;
    api.GetLastErrorString(nullptr, length);  // the length the message needs
    std::vector<char> text(length > 0 ? length : 1, '\0');
    api.GetLastErrorString(text.data(), length);
    return text.data();
}

static int Fail(KOrvaneAPI& api, const char* call)
{
    std::fprintf(stderr, "%s failed, error %d: %s\n", call, api.GetLastErrorCode(), ErrorMessage(api).c_str());
    return 1;
}

int main()
{
    KOrvaneAPI api;
    // Only the driver on this computer, whatever name is given, until settings say otherwise.
    if (api.RegisterWithDriver("") != 0)
        return Fail(api, "RegisterWithDriver");

    char file[] = "first_cycles.lmx";
    if (api.SetDefaultSettings(file) != 0)
        return Fail(api, "SetDefaultSettings");
    KSettings settings(api.GetSettings());
    settings.SetMarkersOnPort(0, 4);  // default settings name no markers
    api.SetSettings(&settings);

    if (api.Initialise() != 0)
        return Fail(api, "Initialise");
    if (api.StartMeasurements() != 0)
        return Fail(api, "StartMeasurements");

    // Default settings ask for marker positions: controller 0's view is a KDataXYZ. In their
    // mode, StreamLatest, NextCycle succeeds also when no new cycle has come, and the view
    // still shows the last one (before the first, cycle 0 with nothing in it): a cycle is new
    // when its number differs from the last one's.
    const auto* data = static_cast<const KDataXYZ*>(api.GetCycleData(0));
    if (data == nullptr) {
        std::fprintf(stderr, "the driver reported no controller\n");
        return 1;
    }
    uint16_t last = data->GetCycleNumber();
    auto lastNew = std::chrono::steady_clock::now();
    for (int taken = 0; taken < 10;) {
        if (api.NextCycle() != 0)
            return Fail(api, "NextCycle");
        if (data->GetCycleNumber() == last) {
            if (std::chrono::steady_clock::now() - lastNew > std::chrono::seconds(5)) {
                std::fprintf(stderr, "no new cycle came for 5 s\n");
                return 1;
            }
            continue;
        }
        last = data->GetCycleNumber();
        lastNew = std::chrono::steady_clock::now();
        ++taken;
        double x = 0, y = 0, z = 0;
        if (data->GetPosition(0, &x, &y, &z))
            std::printf("cycle %u: marker 0 at (%.3f, %.3f, %.3f)\n", static_cast<unsigned>(last), x, y, z);
    }

    if (api.StopMeasurements(false) != 0)
        return Fail(api, "StopMeasurements");
    return 0;
}
