// A buffered measurement: it registers with the measuring driver on this computer, writes default
// settings with four markers in the mode BufferedLinear, measures for a second while the driver
// keeps the cycles in its buffer, stops, and then downloads the buffered cycles and prints the
// first marker of each. Built from the installed OrvaneAPI package alone (examples/CMakeLists.txt).

#include <OrvaneAPI/KDataXYZ.h>
#include <OrvaneAPI/KOrvaneAPI.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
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
    if (api.RegisterWithDriver("") != 0)
        return Fail(api, "RegisterWithDriver");

    char file[] = "buffered_cycles.lmx";
    if (api.SetDefaultSettings(file) != 0)
        return Fail(api, "SetDefaultSettings");
    KSettings settings(api.GetSettings());
    settings.SetMarkersOnPort(0, 4);
    // The driver keeps the cycles of the measurement in its buffer, filled once.
    settings.SetDataExchangeMode(BufferedLinear);
    api.SetSettings(&settings);

    // In a buffered mode Initialise also writes three lines on standard output for each
    // controller's buffer.
    if (api.Initialise() != 0)
        return Fail(api, "Initialise");
    // Measuring starts, and so does the stream: in a buffered mode a NextCycle now would ask
    // the driver for a cycle, as a poll does. This program takes none until it is over.
    if (api.StartMeasurements() != 0)
        return Fail(api, "StartMeasurements");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    if (api.StopMeasurements(false) != 0)
        return Fail(api, "StopMeasurements");

    // Once the stream is stopped, each NextCycle takes the next buffered cycle.
    uint32_t count = 0;
    if (api.GetNumberOfBufferedCycles(&count) != 0)
        return Fail(api, "GetNumberOfBufferedCycles");
    std::printf("%u buffered cycles\n", static_cast<unsigned>(count));
    if (api.EnableBufferedCyclesDownload() != 0)
        return Fail(api, "EnableBufferedCyclesDownload");
    const auto* data = static_cast<const KDataXYZ*>(api.GetCycleData(0));
    if (data == nullptr) {
        std::fprintf(stderr, "the driver reported no controller\n");
        return 1;
    }
    for (uint32_t taken = 0; taken < count; ++taken) {
        if (api.NextCycle() != 0)
            return Fail(api, "NextCycle");
        double x = 0, y = 0, z = 0;
        if (data->GetPosition(0, &x, &y, &z))
            std::printf("cycle %u: marker 0 at (%.3f, %.3f, %.3f)\n", static_cast<unsigned>(data->GetCycleNumber()), x,
                        y, z);
    }
    return 0;
}
