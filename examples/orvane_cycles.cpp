// A measuring application in its smallest form, built against the installed OrvaneAPI package
// alone: it registers with a measuring driver, loads its settings from a file (or writes
// default settings there first), initialises the system, starts measuring, prints a number of
// cycles with the devices' states and serial numbers, stops and shuts the driver down. Any
// failure prints the client API's error message and ends the program with 1. A call of
// NextCycle that brings no new cycle (StreamLatest) is not printed as one: the program counts
// such calls and says so before the next new cycle.
//
//   orvane_cycles [--settings FILE] [--driver ADDRESS] [--cycles N] [--markers N] [--pose]
//                 [--mode StreamAll|StreamLatest] [--shutdown ARGUMENT] [--settings-only]
//
//   --settings FILE      the settings file (default settings.lmx); read when it exists, else
//                        default settings are written to it
//   --driver ADDRESS     the driver to register with when several answer (default: the one),
//                        where the settings file's OnlyConnectToLocalDrivers is 0; otherwise
//                        the driver on this computer, whatever the address
//   --cycles N           new cycles to print (default 10)
//   --markers N          markers on strober port 0; the changed settings are saved to the file
//   --pose               ask for the probe's pose (6D) instead of marker positions; saved too
//   --mode MODE          every cycle streamed (StreamAll) or only the latest one (StreamLatest,
//                        the default settings' mode); saved too
//   --shutdown ARGUMENT  the argument the driver's shut-down command carries (default 0)
//   --settings-only      prepares the settings file alone (read or written, the options'
//                        changes saved) and ends; no driver is looked for

#include <OrvaneAPI/KData6D.h>
#include <OrvaneAPI/KDataXYZ.h>
#include <OrvaneAPI/KOrvaneAPI.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kPositions = 0x10;
constexpr uint16_t kPose = 0x20;
// How long the program waits for a new cycle before it gives up.
constexpr int kNoCycleSeconds = 10;

struct Options {
    std::string settings = "settings.lmx";
    std::string driver;
    long cycles = 10;
    long markers = -1;
    bool pose = false;
    bool setMode = false;
    e_measureMode mode = StreamAll;
    int shutdownArgument = 0;
    bool settingsOnly = false;
};

bool Number(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        long value = 0;
        if (option == "--pose") {
            options.pose = true;
        } else if (option == "--settings-only") {
            options.settingsOnly = true;
        } else if (option == "--settings" && hasValue && argv[i + 1][0] != '\0') {
            options.settings = argv[++i];
        } else if (option == "--driver" && hasValue) {
            options.driver = argv[++i];
        } else if (option == "--cycles" && hasValue && Number(argv[++i], 1, 1000000, value)) {
            options.cycles = value;
        } else if (option == "--markers" && hasValue && Number(argv[++i], 1, 65535, value)) {
            options.markers = value;
        } else if (option == "--mode" && hasValue) {
            const std::string name = argv[++i];
            if (name != "StreamAll" && name != "StreamLatest")
                return false;
            options.setMode = true;
            options.mode = name == "StreamAll" ? StreamAll : StreamLatest;
        } else if (option == "--shutdown" && hasValue && Number(argv[++i], 0, 65535, value)) {
            options.shutdownArgument = static_cast<int>(value);
        } else {
            return false;
        }
    }
    return true;
}

// The client API's message for the calling thread's last failure.
std::string LastError(KOrvaneAPI& api)
{
    int length = 0;
    api.GetLastErrorString(nullptr, length);
    if (length < 1)
        return "";
    std::vector<char> text(static_cast<std::size_t>(length), '\0');
    api.GetLastErrorString(text.data(), length);
    return text.data();
}

int Fail(KOrvaneAPI& api, const char* operation)
{
    std::fprintf(stderr, "%s failed (error %d):\n%s\n", operation, api.GetLastErrorCode(), LastError(api).c_str());
    return 1;
}

// The display names of the states, asked for in a buffer of the length the name needs.
std::string ControllerState(KOrvaneAPI& api, int controller)
{
    int length = 0;
    if (api.GetControllerStateName(controller, nullptr, length) != 0 || length < 1)
        return "?";
    std::vector<char> name(static_cast<std::size_t>(length), '\0');
    if (api.GetControllerStateName(controller, name.data(), length) != 0)
        return "?";
    return name.data();
}

std::string CameraState(KOrvaneAPI& api, int controller)
{
    int length = 0;
    if (api.GetCameraStateName(controller, 0, nullptr, length) != 0 || length < 1)
        return "?";
    std::vector<char> name(static_cast<std::size_t>(length), '\0');
    if (api.GetCameraStateName(controller, 0, name.data(), length) != 0)
        return "?";
    return name.data();
}

// A controller's serial number and state, and those of its camera, on one line.
void PrintDevice(KOrvaneAPI& api, int controller, const char* indent)
{
    KSystemInformation* system = api.GetSystemInformation();
    std::printf("%scontroller %d %s %s", indent, controller, system->GetHardwareSerialNumberController(controller).c_str(),
                ControllerState(api, controller).c_str());
    if (system->GetConnectedCameras(controller) & 1)
        std::printf(", camera %s %s", system->GetHardwareSerialNumberCamera(controller, 0).c_str(),
                    CameraState(api, controller).c_str());
    std::printf("\n");
}

const char* ModeName(e_measureMode mode)
{
    switch (mode) {
    case StreamAll:
        return "StreamAll";
    case StreamLatest:
        return "StreamLatest";
    case BufferedLinear:
        return "BufferedLinear";
    case BufferedRing:
        return "BufferedRing";
    }
    return "unknown";
}

int Markers(const KSettings& settings)
{
    int markers = 0;
    for (int port = 0; port < 5; ++port)
        markers += settings.GetMarkersOnPort(port);
    return markers;
}

void PrintCycle(KOrvaneAPI& api, int controller, bool pose)
{
    KData* data = api.GetCycleData(static_cast<uint16_t>(controller));
    if (data == nullptr)
        return;
    if (pose) {
        const KData6D* view = static_cast<const KData6D*>(data);
        double p[7] = {};
        if (view->GetProbeWRTCamera(p))
            std::printf("    pose translation (%.3f, %.3f, %.3f) quaternion (%.4f, %.4f, %.4f, %.4f) zone %u\n", p[0],
                        p[1], p[2], p[3], p[4], p[5], p[6], static_cast<unsigned>(view->GetFieldOfViewZone()));
        return;
    }
    const KDataXYZ* view = static_cast<const KDataXYZ*>(data);
    for (int m = 0; m < view->GetNumberOfMarkers(); ++m) {
        double x = 0, y = 0, z = 0;
        if (view->GetPosition(m, &x, &y, &z))
            std::printf("    marker %d (%.3f, %.3f, %.3f)\n", m, x, y, z);
    }
}

// Reads the settings file, or writes default settings to it when there is none, and saves
// what the options change. Prints what it did; false after a failure, which it printed.
bool PrepareSettings(KOrvaneAPI& api, const Options& options, bool& pose)
{
    // The file names are the client API's to read, not to keep: each call gets its own copy.
    std::string file = options.settings;
    if (std::ifstream(options.settings).good()) {
        if (api.LoadSettings(&file[0]) != 0) {
            Fail(api, "LoadSettings");
            return false;
        }
        std::printf("settings loaded from %s\n", options.settings.c_str());
    } else {
        if (api.SetDefaultSettings(&file[0]) != 0) {
            Fail(api, "SetDefaultSettings");
            return false;
        }
        std::printf("default settings written to %s\n", options.settings.c_str());
    }

    KSettings settings(api.GetSettings());
    if (options.markers > 0 || options.pose || options.setMode) {
        if (options.markers > 0) {
            for (int port = 0; port < 5; ++port)
                settings.SetMarkersOnPort(port, port == 0 ? static_cast<uint16_t>(options.markers) : 0);
        }
        if (options.setMode)
            settings.SetDataExchangeMode(options.mode);
        if (options.pose)
            settings.SetRequestedData(static_cast<uint16_t>((settings.GetRequestedData() & ~kPositions) | kPose));
        api.SetSettings(&settings);
        file = options.settings;
        if (api.SaveSettings(&file[0]) != 0) {
            Fail(api, "SaveSettings");
            return false;
        }
        std::printf("settings saved to %s\n", options.settings.c_str());
    }
    pose = (settings.GetRequestedData() & kPose) != 0;
    std::printf("settings: %s, %d markers, cycle period %lu us, %s\n", pose ? "pose" : "marker positions",
                Markers(settings), static_cast<unsigned long>(settings.GetCyclePeriod()),
                ModeName(settings.GetDataExchangeMode()));
    return true;
}

}

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: orvane_cycles [--settings FILE] [--driver ADDRESS] [--cycles N] [--markers N] [--pose]\n"
                     "                     [--mode StreamAll|StreamLatest] [--shutdown ARGUMENT] [--settings-only]\n");
        return 2;
    }

    KOrvaneAPI api;
    bool pose = false;
    if (options.settingsOnly)
        return PrepareSettings(api, options, pose) ? 0 : 1;

    if (api.RegisterWithDriver(options.driver) != 0)
        return Fail(api, "RegisterWithDriver");
    KSystemInformation* system = api.GetSystemInformation();
    int controllers = 0;
    if (api.GetNumberOfControllers(&controllers) != 0)
        return Fail(api, "GetNumberOfControllers");
    std::printf("registered: driver software %s, %d controllers\n", system->GetDriverSoftwareVersion().c_str(),
                controllers);
    for (int c = 0; c < controllers; ++c)
        PrintDevice(api, c, "");

    if (!PrepareSettings(api, options, pose))
        return 1;

    if (api.Initialise() != 0)
        return Fail(api, "Initialise");
    if (api.StartMeasurements() != 0)
        return Fail(api, "StartMeasurements");
    std::printf("measuring\n");

    // A cycle is new when its number differs from the last one's: in StreamLatest NextCycle
    // succeeds also when no new cycle has come, and the views still show the last one (before
    // the first, cycle 0 with nothing in it). The calls that brought none are counted, and a
    // driver that sends nothing for kNoCycleSeconds ends the program.
    const KData* first = api.GetCycleData(0);
    uint16_t last = first != nullptr ? first->GetCycleNumber() : 0;
    long idleCalls = 0;
    auto lastNew = std::chrono::steady_clock::now();
    for (long taken = 0; taken < options.cycles;) {
        if (api.NextCycle() != 0)
            return Fail(api, "NextCycle");
        if (first != nullptr && first->GetCycleNumber() == last) {
            ++idleCalls;
            if (std::chrono::steady_clock::now() - lastNew > std::chrono::seconds(kNoCycleSeconds)) {
                std::fprintf(stderr, "no new cycle came for %d s (%ld calls of NextCycle)\n", kNoCycleSeconds,
                             idleCalls);
                return 1;
            }
            continue;
        }
        if (idleCalls > 0)
            std::printf("no new cycle in %ld calls\n", idleCalls);
        idleCalls = 0;
        lastNew = std::chrono::steady_clock::now();
        ++taken;
        last = first != nullptr ? first->GetCycleNumber() : 0;
        std::printf("cycle %u%s\n", static_cast<unsigned>(last), api.IsDataValid() ? "" : " (invalid)");
        for (int c = 0; c < controllers; ++c) {
            PrintDevice(api, c, "  ");
            PrintCycle(api, c, pose);
        }
    }

    if (api.StopMeasurements(false) != 0)
        return Fail(api, "StopMeasurements");
    std::printf("stopped\n");
    if (api.ShutDown(options.shutdownArgument) != 0)
        return Fail(api, "ShutDown");
    std::printf("shut down\n");
    return 0;
}
