// The client API's guide against the library. The reference of docs/api.md lists every public
// call of every exported class with its signature, as api/export's headers declare them, and
// nothing else. The table that says what each call leaves in the calling thread's error tree
// when it fails is read from the guide itself, and every row is made, in each mode it names and
// for each of its calls alone, in a session of its own, through the shared library against the
// fake measuring driver in the test network: the message of the tree after the call must be the
// row's codes, the tree an earlier call left where the row says it stays, or an empty tree where
// it says none. A call that fails is made right after an earlier failure on the same thread, the
// modes taking them in turn, and after each of the three of other objects in some case: its tree
// must hold none of their codes. Every call of KOrvaneAPI.h has a row, and every situation and
// call this test can make is one the guide names, so that the guide and the library cannot drift
// apart.

#include "KOrvaneAPI.h"
#include "KOrvaneAPILaunchClient.h"
#include "api/driver/driver_test_support.h"
#include "archive/KArchiveXML.h"
#include "exported_calls.h"
#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The heading the table stands under, and its header row.
const char* const kHeading = "### What a failed call leaves in the error tree";
const char* const kHeader = "| call | when | modes | error codes |";
// The code of the fake driver's error replies, which the guide writes D.
const char* const kDriverCode = "501";

// Where a session's driver listens: the address a registration connects to.
const char* const kSessionDriverAddress = "127.0.0.1";

const char* const kModes[] = {"StreamAll", "StreamLatest", "BufferedLinear", "BufferedRing"};

struct Row {
    int line = 0;                     // in the guide
    std::vector<std::string> calls;   // as the guide writes them
    std::string when;
    std::vector<std::string> modes;   // empty: before any settings
    std::string codes;                // as GetLastErrorString lists them, "unchanged" or "none"

    bool Fails() const { return codes != "unchanged"; }
};

// The table's rows; a row that does not read as one fails the test that reads it.
std::vector<Row> GuideRows(std::string& error)
{
    std::ifstream guide(K_API_GUIDE);
    std::vector<Row> rows;
    bool underHeading = false;
    bool inTable = false;
    int number = 0;
    for (std::string line; std::getline(guide, line);) {
        ++number;
        if (line == kHeading) {
            underHeading = true;
            continue;
        }
        if (!underHeading)
            continue;
        if (!inTable) {
            inTable = line == kHeader;
            continue;
        }
        if (line.rfind("|---", 0) == 0)
            continue;
        if (line.rfind("|", 0) != 0)
            break;
        std::vector<std::string> cells;
        std::istringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');)
            cells.push_back(Trimmed(cell));
        if (cells.size() != 4) {
            error += "line " + std::to_string(number) + ": not four cells\n";
            continue;
        }
        Row row;
        row.line = number;
        row.calls = Quoted(cells[0]);
        row.when = cells[1];
        if (cells[2] == "every mode") {
            row.modes.assign(std::begin(kModes), std::end(kModes));
        } else if (cells[2] != "no settings yet") {
            std::istringstream modes(cells[2]);
            for (std::string mode; std::getline(modes, mode, ',');)
                row.modes.push_back(Trimmed(mode));
        }
        const std::vector<std::string> codes = Quoted(cells[3]);
        const bool word = cells[3] == "unchanged" || cells[3] == "none";
        row.codes = word ? cells[3] : codes.size() == 1 ? codes[0] : std::string();
        if (row.calls.empty() || row.codes.empty())
            error += "line " + std::to_string(number)
                     + ": no call, or not one code list, \"unchanged\" or \"none\"\n";
        rows.push_back(row);
    }
    if (rows.empty())
        error += std::string("no table under \"") + kHeading + "\" headed \"" + kHeader + "\"\n";
    return rows;
}

std::string LastError(KOrvaneAPI& api)
{
    int length = 0;
    api.GetLastErrorString(nullptr, length);
    std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    api.GetLastErrorString(buffer.data(), length);
    return buffer.data();
}

// An application in one of the modes (none: no settings yet), with the fake driver the
// situation asks for.
struct Session {
    explicit Session(const std::string& exchangeMode) : mode(exchangeMode) {}

    // The driver, with its options and two controllers with a camera each unless they name
    // others.
    void StartDriver(std::vector<std::string> options = {})
    {
        if (std::find(options.begin(), options.end(), "--controller") == options.end())
            options.insert(options.end(), {"--controller", "C1001,192.0.2.11,K2001,192.0.2.21", "--controller",
                                           "C1002,192.0.2.12,K2002,192.0.2.22"});
        // On the loopback address that the registration connects to, so that the driver of an
        // earlier failure's object can listen beside it on another.
        options.insert(options.end(), {"--listen", kSessionDriverAddress});
        driver = std::make_unique<DriverPeer>(DriverPeer::Script(options));
    }

    // Default settings written to a file of its own, then its mode, marker positions and two
    // markers; none before any settings.
    void Settings()
    {
        if (mode.empty())
            return;
        std::string file = dir / "settings.lmx";
        ASSERT_EQ(api.SetDefaultSettings(&file[0]), 0) << LastError(api);
        KSettings settings(api.GetSettings());
        settings.SetRequestedData(0x10);
        settings.SetMarkersOnPort(0, 2);
        const e_measureMode modes[] = {StreamAll, StreamLatest, BufferedLinear, BufferedRing};
        for (std::size_t i = 0; i < std::size(kModes); ++i)
            if (mode == kModes[i])
                settings.SetDataExchangeMode(modes[i]);
        api.SetSettings(&settings);
    }

    void Register()
    {
        ASSERT_EQ(api.RegisterWithDriver(""), 0) << LastError(api);
        ASSERT_NE(driver->WaitForLine("command received 284"), "");
    }

    std::string mode;
    TempDir dir;
    std::unique_ptr<DriverPeer> driver;
    KOrvaneAPI api;
};

// What the application did before the call: the driver it met and the calls it made.
struct Situation {
    std::function<void(Session&)> prepare;
};

// The steps up to a measurement, each after the one before.
enum class Stage { kSettings, kRegistered, kInitialised, kMeasuring, kStopped };

Situation Reached(Stage stage, std::vector<std::string> driverOptions = {},
                  std::function<void(Session&)> then = nullptr)
{
    return {[=](Session& s) {
        s.StartDriver(driverOptions);
        s.Settings();
        if (stage >= Stage::kRegistered)
            s.Register();
        if (stage >= Stage::kInitialised) {
            ASSERT_EQ(s.api.Initialise(), 0) << LastError(s.api);
        }
        if (stage >= Stage::kMeasuring) {
            ASSERT_EQ(s.api.StartMeasurements(), 0) << LastError(s.api);
        }
        if (stage >= Stage::kStopped) {
            ASSERT_EQ(s.api.StopMeasurements(false), 0) << LastError(s.api);
        }
        if (then)
            then(s);
    }};
}

// No driver: the application's settings alone, in its mode.
Situation SettingsOnly(std::function<void(Session&)> then = nullptr)
{
    return {[=](Session& s) {
        s.Settings();
        if (then)
            then(s);
    }};
}

// The driver answers the command of that class with an error reply of code D.
std::vector<std::string> Refusing(int classNumber)
{
    return {"--on", std::to_string(classNumber) + "=error:" + kDriverCode + "=refused by the fake driver"};
}

// Settings that let the registration choose among the drivers that answer.
void NotOnlyLocal(Session& s)
{
    std::string file = s.dir / "settings.lmx";
    {
        KArchiveXML archive(file, 0, true, "");
        ASSERT_EQ(archive.Open(false), 0);
        ASSERT_EQ(archive.WriteObject("OnlyConnectToLocalDrivers", static_cast<unsigned short>(0)), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    ASSERT_EQ(s.api.LoadSettings(&file[0]), 0) << LastError(s.api);
}

// Controller 0's views of marker positions and of its camera's temperatures.
void InitialisedWithTemperatures(Session& s)
{
    KSettings settings(s.api.GetSettings());
    settings.SetRequestedData(0x18);
    s.api.SetSettings(&settings);
    ASSERT_EQ(s.api.Initialise(), 0) << LastError(s.api);
    ASSERT_NE(s.api.GetCameraTemperatures(0, 0), nullptr);
}

// The driver ends once the application is registered, and this computer's end of the command
// connection has taken its close before the call is made, whatever the load: killed, as a crash
// ends it, in the stream modes, and ending on its own in the others. Both close the connection
// alike, and the application cannot tell them apart.
void EndDriver(Session& s)
{
    if (s.mode == "StreamAll" || s.mode == "StreamLatest")
        s.driver->Kill();
    else
        EXPECT_EQ(s.driver->Finish(), 0);
    ASSERT_TRUE(framepeer::WaitForCloseFrom(kSessionDriverAddress, framepeer::kDriverCommandPort, 10000))
        << "the close of the command connection did not come";
}

const std::map<std::string, Situation>& Situations()
{
    static const std::map<std::string, Situation> situations = {
        {"no driver answers the search", SettingsOnly()},
        {"two drivers answer and the loaded settings say `OnlyConnectToLocalDrivers` 0",
         Reached(Stage::kSettings, {"--answer", "", "--answer", "127.0.0.2"}, NotOnlyLocal)},
        {"the driver sends no server ID (the call waits 5 s for it)", Reached(Stage::kSettings, {"--no-server-id"})},
        {"the driver refuses getDevicesAndStatus", Reached(Stage::kSettings, Refusing(281))},
        {"the pointer or the name is null", SettingsOnly()},
        {"the name is empty", SettingsOnly()},
        {"the file's directory does not exist", SettingsOnly()},
        {"the file does not exist", SettingsOnly()},
        {"the file is no settings archive", SettingsOnly([](Session& s) {
             std::ofstream(s.dir / "plain.txt") << "plain text\n";
         })},
        {"a directory stands at the file's name", SettingsOnly([](Session& s) { s.dir.MakeDir("folder.lmx"); })},
        {"no settings were loaded, defaulted or sent", SettingsOnly()},
        {"the driver has ended, and no call has met the close yet", Reached(Stage::kRegistered, {}, EndDriver)},
        {"the driver has closed the command connection, and an earlier call met the close",
         Reached(Stage::kRegistered, {"--on", "285=close"}, [](Session& s) {
             EXPECT_EQ(s.api.RunUnitTests(), 1);
         })},
        {"the settings name no markers", Reached(Stage::kRegistered, {}, [](Session& s) {
             KSettings settings(s.api.GetSettings());
             settings.SetMarkersOnPort(0, 0);
             s.api.SetSettings(&settings);
         })},
        {"the settings name more markers than one cycle message can carry (3000)",
         Reached(Stage::kRegistered, {}, [](Session& s) {
             KSettings settings(s.api.GetSettings());
             settings.SetMarkersOnPort(0, 3000);
             s.api.SetSettings(&settings);
         })},
        {"the driver reports no camera",
         Reached(Stage::kRegistered, {"--controller", "C1001,192.0.2.11", "--controller", "C1002,192.0.2.12"})},
        {"the driver refuses Initialise", Reached(Stage::kRegistered, Refusing(270))},
        {"the driver refuses startMeasuring", Reached(Stage::kInitialised, Refusing(273))},
        {"the driver refuses startStream", Reached(Stage::kInitialised, Refusing(275))},
        // The NextCycle that takes the invalid cycle fails as each one after it does; a stream
        // of the latest cycle succeeds until the cycle has come.
        {"a cycle marked invalid has come", Reached(Stage::kMeasuring, {"--invalid-cycle", "2"}, [](Session& s) {
             const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             while (s.api.IsDataValid() && std::chrono::steady_clock::now() < end)
                 s.api.NextCycle();
             ASSERT_FALSE(s.api.IsDataValid());
         })},
        {"StartMeasurements failed at the driver's startStream",
         Reached(Stage::kInitialised, Refusing(275), [](Session& s) { EXPECT_EQ(s.api.StartMeasurements(), 1); })},
        {"measuring stopped, the download not enabled", Reached(Stage::kStopped)},
        {"the download has handed out every buffered cycle",
         Reached(Stage::kStopped, {"--buffered-cycles", "2"}, [](Session& s) {
             uint32_t count = 0;
             ASSERT_EQ(s.api.GetNumberOfBufferedCycles(&count), 0) << LastError(s.api);
             ASSERT_EQ(count, 2u);
             ASSERT_EQ(s.api.EnableBufferedCyclesDownload(), 0) << LastError(s.api);
             for (uint32_t i = 0; i < count; ++i)
                 ASSERT_EQ(s.api.NextCycle(), 0) << LastError(s.api);
         })},
        {"the settings are in a stream mode", Reached(Stage::kMeasuring)},
        {"the driver answers with an acknowledgement alone", Reached(Stage::kInitialised, {"--on", "286=ack"})},
        {"the driver refuses enableBufferedCyclesDownload", Reached(Stage::kInitialised, Refusing(288))},
        {"the driver refuses stopStream", Reached(Stage::kMeasuring, Refusing(276))},
        {"the driver refuses stopMeasuring", Reached(Stage::kMeasuring, Refusing(274))},
        {"the driver refuses shutdown", Reached(Stage::kInitialised, Refusing(277))},
        {"the driver refuses resume", Reached(Stage::kRegistered, Refusing(278))},
        {"the driver refuses RunUnitTests", Reached(Stage::kRegistered, Refusing(285))},
        {"the driver refuses the controller's request", Reached(Stage::kRegistered, Refusing(282))},
        {"the driver refuses the camera's request", Reached(Stage::kRegistered, Refusing(283))},
        {"no controller and no camera 0 has the serial number", Reached(Stage::kMeasuring)},
        {"any time: these calls never fail", Reached(Stage::kMeasuring)},
        {"controller 0's temperature view (camera temperatures asked for, initialised) is asked for a sensor outside 0 "
         "to 7",
         Reached(Stage::kRegistered, {}, InitialisedWithTemperatures)},
        {"controller 0's temperature view (camera temperatures asked for, initialised) is given a null pointer",
         Reached(Stage::kRegistered, {}, InitialisedWithTemperatures)},
    };
    return situations;
}

// The calls as the guide writes them; true when the call reported a failure (1, false or null).
using Call = std::function<bool(Session&)>;

// Controller 0's temperature view asked for the sensor, into a float or a null pointer.
bool SensorTemperatureFails(Session& s, int sensor, bool intoFloat)
{
    const KDataTemperatures* view = s.api.GetCameraTemperatures(0, 0);
    float t = 0;
    return view == nullptr || view->GetSensorTemperature(intoFloat ? &t : nullptr, sensor) != 0;
}

const std::map<std::string, Call>& Calls()
{
    static char buffer[64];
    static int length = sizeof buffer;
    static const std::map<std::string, Call> calls = {
        {"RegisterWithDriver(\"\")", [](Session& s) { return s.api.RegisterWithDriver("") != 0; }},
        {"RegisterWithDriver(\"192.0.2.99\")", [](Session& s) { return s.api.RegisterWithDriver("192.0.2.99") != 0; }},
        {"GetNumberOfDetectedDrivers()", [](Session& s) { return s.api.GetNumberOfDetectedDrivers() < 1; }},
        {"GetDetectedDriverList(nullptr)", [](Session& s) { return s.api.GetDetectedDriverList(nullptr) != 0; }},
        {"SetDefaultSettings(nullptr)", [](Session& s) { return s.api.SetDefaultSettings(nullptr) != 0; }},
        {"SetDefaultSettings(\"\")",
         [](Session& s) {
             char empty[] = "";
             return s.api.SetDefaultSettings(empty) != 0;
         }},
        {"SetDefaultSettings(\"missing/settings.lmx\")",
         [](Session& s) {
             std::string file = s.dir / "missing/settings.lmx";
             return s.api.SetDefaultSettings(&file[0]) != 0;
         }},
        {"LoadSettings(nullptr)", [](Session& s) { return s.api.LoadSettings(nullptr) != 0; }},
        {"LoadSettings(\"missing.lmx\")",
         [](Session& s) {
             std::string file = s.dir / "missing.lmx";
             return s.api.LoadSettings(&file[0]) != 0;
         }},
        {"LoadSettings(\"plain.txt\")",
         [](Session& s) {
             std::string file = s.dir / "plain.txt";
             return s.api.LoadSettings(&file[0]) != 0;
         }},
        {"LoadSettings(\"folder.lmx\")",
         [](Session& s) {
             std::string file = s.dir / "folder.lmx";
             return s.api.LoadSettings(&file[0]) != 0;
         }},
        {"SaveSettings(nullptr)", [](Session& s) { return s.api.SaveSettings(nullptr) != 0; }},
        {"SaveSettings(\"settings.lmx\")",
         [](Session& s) {
             std::string file = s.dir / "settings.lmx";
             return s.api.SaveSettings(&file[0]) != 0;
         }},
        {"SaveSettings(\"missing/settings.lmx\")",
         [](Session& s) {
             std::string file = s.dir / "missing/settings.lmx";
             return s.api.SaveSettings(&file[0]) != 0;
         }},
        {"GetSettings()", [](Session& s) { return s.api.GetSettings() == nullptr; }},
        {"SetSettings(nullptr)",
         [](Session& s) {
             s.api.SetSettings(nullptr);
             return false;
         }},
        {"GetDriverSettings()", [](Session& s) { return s.api.GetDriverSettings() == nullptr; }},
        {"GetNumberOfControllers(nullptr)", [](Session& s) { return s.api.GetNumberOfControllers(nullptr) != 0; }},
        {"GetNumberOfControllers(&n)",
         [](Session& s) {
             int n = 0;
             return s.api.GetNumberOfControllers(&n) != 0;
         }},
        {"GetControllerState(0, nullptr)", [](Session& s) { return s.api.GetControllerState(0, nullptr) != 0; }},
        {"GetControllerState(0, &state)",
         [](Session& s) {
             KControllerState_t state;
             return s.api.GetControllerState(0, &state) != 0;
         }},
        {"GetCameraState(0, 0, nullptr)", [](Session& s) { return s.api.GetCameraState(0, 0, nullptr) != 0; }},
        {"GetCameraState(0, 0, &state)",
         [](Session& s) {
             KCameraState_t state;
             return s.api.GetCameraState(0, 0, &state) != 0;
         }},
        {"GetControllerStateName(0, nullptr, length)",
         [](Session& s) { return s.api.GetControllerStateName(0, nullptr, length) != 0; }},
        {"GetControllerStateName(0, buffer, length)",
         [](Session& s) { return s.api.GetControllerStateName(0, buffer, length) != 0; }},
        {"GetCameraStateName(0, 0, nullptr, length)",
         [](Session& s) { return s.api.GetCameraStateName(0, 0, nullptr, length) != 0; }},
        {"GetCameraStateName(0, 0, buffer, length)",
         [](Session& s) { return s.api.GetCameraStateName(0, 0, buffer, length) != 0; }},
        {"GetCycleData(8)", [](Session& s) { return s.api.GetCycleData(8) == nullptr; }},
        {"GetCycleCentroids(0, 1)", [](Session& s) { return s.api.GetCycleCentroids(0, 1) == nullptr; }},
        {"GetCyclePixels(0, 1)", [](Session& s) { return s.api.GetCyclePixels(0, 1) == nullptr; }},
        {"GetCameraTemperatures(0, 1)", [](Session& s) { return s.api.GetCameraTemperatures(0, 1) == nullptr; }},
        {"Initialise()", [](Session& s) { return s.api.Initialise() != 0; }},
        {"StartMeasurements()", [](Session& s) { return s.api.StartMeasurements() != 0; }},
        {"NextCycle()", [](Session& s) { return s.api.NextCycle() != 0; }},
        {"StopMeasurements(false)", [](Session& s) { return s.api.StopMeasurements(false) != 0; }},
        {"ShutDown(0)", [](Session& s) { return s.api.ShutDown(0) != 0; }},
        {"Resume()", [](Session& s) { return s.api.Resume() != 0; }},
        {"RunUnitTests()", [](Session& s) { return s.api.RunUnitTests() != 0; }},
        {"IsDataValid()", [](Session& s) { return !s.api.IsDataValid(); }},
        {"IsInStreamState()", [](Session& s) { return !s.api.IsInStreamState(); }},
        {"IsInBufferedMeasureMode()", [](Session& s) { return !s.api.IsInBufferedMeasureMode(); }},
        {"GetCycleDataBufferSize()", [](Session& s) { return s.api.GetCycleDataBufferSize() == 0; }},
        {"GetNumberOfBufferedCycles(nullptr)",
         [](Session& s) { return s.api.GetNumberOfBufferedCycles(nullptr) != 0; }},
        {"GetNumberOfBufferedCycles(&count)",
         [](Session& s) {
             uint32_t count = 0;
             return s.api.GetNumberOfBufferedCycles(&count) != 0;
         }},
        {"EnableBufferedCyclesDownload()", [](Session& s) { return s.api.EnableBufferedCyclesDownload() != 0; }},
        {"GetLastErrorCode()", [](Session& s) { return s.api.GetLastErrorCode() == 0; }},
        {"GetLastErrorString(buffer, length)", [](Session& s) { return !s.api.GetLastErrorString(buffer, length); }},
        {"HasError(code)", [](Session& s) { return !s.api.HasError(35316); }},
        {"LaunchFtTool(\"C1001\")", [](Session& s) { return s.api.LaunchFtTool("C1001") != 0; }},
        {"LaunchFtTool(\"K2001\")", [](Session& s) { return s.api.LaunchFtTool("K2001") != 0; }},
        {"LaunchFtTool(\"X0000\")", [](Session& s) { return s.api.LaunchFtTool("X0000") != 0; }},
        {"GetSystemInformation()", [](Session& s) { return s.api.GetSystemInformation() == nullptr; }},
        {"GetSensorTemperature(&t, 8)", [](Session& s) { return SensorTemperatureFails(s, 8, true); }},
        {"GetSensorTemperature(&t, -1)", [](Session& s) { return SensorTemperatureFails(s, -1, true); }},
        {"GetSensorTemperature(nullptr, 0)", [](Session& s) { return SensorTemperatureFails(s, 0, false); }},
    };
    return calls;
}

// A tree of the application's own before each call, which no call of the table leaves: default
// settings written to a name that is a directory, whose failure changes nothing.
std::string PlantTree(Session& s)
{
    std::string directory = s.dir.Path();
    EXPECT_EQ(s.api.SetDefaultSettings(&directory[0]), 1);
    return LastError(s.api);
}

std::string Codes(const std::string& message)
{
    const std::string prefix = "Error Codes: ";
    const std::size_t at = message.find(prefix);
    return at == std::string::npos ? message : message.substr(at + prefix.size());
}

// The codes a failing row gives, as Codes reads them: the driver's code for D, none for "none".
std::string ExpectedCodes(const Row& row)
{
    if (row.codes == "none")
        return "";
    std::string expected = row.codes;
    for (std::size_t at = expected.find('D'); at != std::string::npos; at = expected.find('D', at))
        expected.replace(at, 1, kDriverCode);
    return expected;
}

std::vector<std::string> CodeList(const std::string& codes)
{
    std::vector<std::string> list;
    std::istringstream split(codes);
    for (std::string code; std::getline(split, code, ':');)
        list.push_back(code);
    return list;
}

// One call of a row in one of its modes: each is made alone, in a session of its own, so that
// the row holds for the first call that meets its situation. A call that fails is made after one
// of the earlier failures (kEarlierFailures).
struct Case {
    Row row;
    std::string mode;
    std::string call;
    std::size_t earlier = 0;
};

std::vector<Case> Cases();

// The nextCycle command's class.
constexpr uint16_t kNextCycle = 279;

// Another application on the test's thread, registered with a driver of its own, which listens
// on another loopback address and has no configuration service, so that no session's search
// finds it, and initialised for marker positions and centroids. What fails with it leaves the
// session's object and driver as the situation left them. Made once and kept for the cases that
// need it: a registration waits 2 s for more drivers.
class OtherApplication {
public:
    OtherApplication() : driver_(Script()) {}

    // Registered and initialised; a fatal failure of the running test where not.
    void Start()
    {
        std::string file = dir_ / "settings.lmx";
        ASSERT_EQ(api_.SetDefaultSettings(&file[0]), 0) << LastError(api_);
        {
            KArchiveXML archive(file, 0, true, "");
            ASSERT_EQ(archive.Open(false), 0);
            ASSERT_EQ(archive.WriteObject("OnlyConnectToLocalDrivers", static_cast<unsigned short>(0)), 0);
            ASSERT_EQ(archive.Close(), 0);
        }
        ASSERT_EQ(api_.LoadSettings(&file[0]), 0) << LastError(api_);
        {
            // Its search is answered from the driver's address for the registration alone.
            DriverPeer answering(DriverPeer::Script({"--no-connections", "--answer", kAddress}));
            ASSERT_EQ(api_.RegisterWithDriver(kAddress), 0) << LastError(api_);
            EXPECT_EQ(answering.Finish(), 0);
        }
        KSettings settings(api_.GetSettings());
        settings.SetRequestedData(0x14);
        settings.SetMarkersOnPort(0, 2);
        settings.SetDataExchangeMode(StreamAll);
        api_.SetSettings(&settings);
        ASSERT_EQ(api_.Initialise(), 0) << LastError(api_);
        started_ = true;
    }

    bool Started() const { return started_; }

    // Stops the driver; its exit code (0: it ran as scripted).
    int Finish() { return driver_.Finish(); }

    // A poll whose cycle does not come within the data connection's wait (100 ms before
    // measuring): 2000 at the root, and its cycle owed. The poll before, if any, left its own
    // owed: the driver first sends a cycle nobody asked for ahead of its answer to RunUnitTests,
    // which settles that one, and then the cycle of a poll, which brings the polls back in step
    // before the 10 s after which polls out of step give the data connection up.
    void TimeOutAPoll()
    {
        if (owed_) {
            ASSERT_EQ(api_.RunUnitTests(), 0) << LastError(api_);
            ASSERT_EQ(api_.NextCycle(), 0) << LastError(api_);
        }
        owed_ = true;
        EXPECT_EQ(api_.NextCycle(), 1);
        driver_.TakeWrittenLines();
    }

    // The centroid view asked for lens 3: 7400 at the root.
    void AskForLens3()
    {
        const KDataCentroids* view = api_.GetCycleCentroids(0, 0);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->GetCentroid(0, 3), 0.0f);
    }

private:
    static constexpr const char* kAddress = "127.0.0.9";

    // The driver loses the cycle of every odd nextCycle and sends that of every even one, for
    // two polls per case, more than any run makes.
    static framepeer::DriverScript Script()
    {
        framepeer::DriverScript script
            = DriverPeer::Script({"--no-config", "--listen", kAddress, "--on", "285=cycles:1,ack"});
        std::vector<framepeer::DriverStep> lost;
        std::string error;
        EXPECT_TRUE(framepeer::ParseDriverSteps("lost,ack", lost, error)) << error;
        const auto polls = static_cast<uint32_t>(2 * Cases().size());
        for (uint32_t n = 1; n <= polls; n += 2)
            script.onNthCommand[{kNextCycle, n}] = lost;
        return script;
    }

    DriverPeer driver_;
    TempDir dir_;
    KOrvaneAPI api_;
    bool owed_ = false;
    bool started_ = false;
};

// Made by the first case that needs it, before its session's driver starts; ended with the suite.
std::unique_ptr<OtherApplication>& TheOtherApplication()
{
    static std::unique_ptr<OtherApplication> other;
    return other;
}

// The failures a failing call is made after, on the test's thread, and the root each leaves:
// three of other objects, each of which every failing call of the table follows in some case,
// then one of the session's own object.
struct EarlierFailure {
    const char* name;
    int root;
    bool byTheOtherApplication;
    std::function<void(Session&)> make;
};

const EarlierFailure kEarlierFailures[] = {
    {"MissingSettingsFile", 1125, false,
     [](Session& s) {
         KOrvaneAPI other;
         std::string file = s.dir / "missing.lmx";
         EXPECT_EQ(other.LoadSettings(&file[0]), 1);
     }},
    {"PollTimedOut", 2000, true, [](Session&) { TheOtherApplication()->TimeOutAPoll(); }},
    {"LensOutOfRange", 7400, true, [](Session&) { TheOtherApplication()->AskForLens3(); }},
    {"OwnDefaultSettingsOnADirectory", 1134, false, [](Session& s) { PlantTree(s); }},
};
constexpr std::size_t kFailuresOfOthers = 3;

void PrintTo(const Case& c, std::ostream* out)
{
    *out << "line " << c.row.line << " " << c.call << " " << c.mode;
    if (c.row.Fails())
        *out << " after " << kEarlierFailures[c.earlier].name;
}

// Each call in each mode of its row. A call that fails follows the earlier failures in turn, one
// per mode; those of other objects that a row of fewer modes does not reach it follows in the
// row's first mode.
std::vector<Case> Cases()
{
    std::string error;
    std::vector<Case> cases;
    for (const Row& row : GuideRows(error)) {
        std::vector<std::string> modes = row.modes;
        if (modes.empty())
            modes.push_back("");
        const std::size_t count = row.Fails() ? std::max(modes.size(), kFailuresOfOthers) : modes.size();
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t earlier = row.Fails() ? i % std::size(kEarlierFailures) : 0;
            for (const std::string& call : row.calls)
                cases.push_back({row, modes[i % modes.size()], call, earlier});
        }
    }
    return cases;
}

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    std::string call;
    for (char ch : c.call)
        if (std::isalnum(static_cast<unsigned char>(ch)) != 0)
            call += ch;
    return "line" + std::to_string(c.row.line) + (c.mode.empty() ? "" : "_" + c.mode) + "_" + call
           + (c.row.Fails() ? std::string("_after") + kEarlierFailures[c.earlier].name : "");
}

class GuideRow : public testing::TestWithParam<Case> {
public:
    static void TearDownTestSuite()
    {
        std::unique_ptr<OtherApplication>& other = TheOtherApplication();
        if (other) {
            EXPECT_EQ(other->Finish(), 0);
        }
        other.reset();
    }
};

// The guide's table reads as one, and names what the test can make: every situation and call
// it names, and each known one in some row; every call of the facade stands in a row.
TEST(GuideTable, NamesWhatTheLibraryHasAndTheTestMakes)
{
    std::string error;
    const std::vector<Row> rows = GuideRows(error);
    EXPECT_EQ(error, "");
    std::set<std::string> situations;
    std::set<std::string> calls;
    std::set<std::string> named;
    for (const Row& row : rows) {
        SCOPED_TRACE("docs/api.md line " + std::to_string(row.line));
        EXPECT_EQ(Situations().count(row.when), 1u) << "a situation the test does not make: " << row.when;
        situations.insert(row.when);
        for (const std::string& mode : row.modes)
            EXPECT_EQ(std::count(std::begin(kModes), std::end(kModes), mode), 1) << "no mode " << mode;
        for (const std::string& call : row.calls) {
            EXPECT_EQ(Calls().count(call), 1u) << "a call the test does not make: " << call;
            calls.insert(call);
            named.insert(call.substr(0, call.find('(')));
        }
    }
    for (const auto& situation : Situations())
        EXPECT_EQ(situations.count(situation.first), 1u) << "no row for: " << situation.first;
    for (const auto& call : Calls())
        EXPECT_EQ(calls.count(call.first), 1u) << "no row for: " << call.first;

    // The public calls of the facade, from its header: each but its making, copying and end.
    std::string headerError;
    for (const ExportedCall& call : ExportedCalls({std::string(K_ORVANEAPI_EXPORT_DIR) + "/KOrvaneAPI.h"}, headerError)) {
        if (call.className == "KOrvaneAPI" && call.name != "KOrvaneAPI" && call.name != "~KOrvaneAPI"
            && call.name != "operator=") {
            EXPECT_EQ(named.count(call.name), 1u) << "no row for the call " << call.signature << " (" << call.where << ")";
        }
    }
    EXPECT_EQ(headerError, "");
}

// The codes the error list (docs/api-errors.md) marks "cause", the codes that start a tree.
std::set<std::string> CauseCodes()
{
    std::ifstream list(K_API_ERROR_LIST);
    std::set<std::string> causes;
    for (std::string line; std::getline(list, line);) {
        // "| code | cause | text |"
        std::vector<std::string> cells;
        std::istringstream split(line);
        for (std::string cell; std::getline(split, cell, '|');)
            cells.push_back(Trimmed(cell));
        if (cells.size() >= 3 && cells[0].empty() && !cells[1].empty()
            && cells[1].find_first_not_of("0123456789") == std::string::npos && cells[2] == "cause")
            causes.insert(cells[1]);
    }
    return causes;
}

// Every code the table's rows leave at the root of a tree, which their cases measure, and the
// roots of the earlier failures the failing calls follow, is marked "cause" in the error list:
// the list says which codes start a tree, and a developer looks a root up there. D, the
// driver's code, is no code of the library's.
TEST(GuideTable, EveryRootItMeasuresIsMarkedCauseInTheErrorList)
{
    std::string error;
    const std::vector<Row> rows = GuideRows(error);
    EXPECT_EQ(error, "");
    const std::set<std::string> causes = CauseCodes();
    ASSERT_FALSE(causes.empty()) << "no code marked cause in " << K_API_ERROR_LIST;
    std::map<std::string, std::string> roots;
    for (const Row& row : rows) {
        if (row.Fails() && row.codes != "none" && CodeList(row.codes).back() != "D")
            roots.emplace(CodeList(row.codes).back(), "docs/api.md line " + std::to_string(row.line));
    }
    for (const EarlierFailure& earlier : kEarlierFailures)
        roots.emplace(std::to_string(earlier.root), std::string("the earlier failure ") + earlier.name);
    for (const auto& root : roots)
        EXPECT_EQ(causes.count(root.first), 1u) << root.first << " is the root after " << root.second
                                                << ", and docs/api-errors.md does not mark it cause";
}

// The launch client's calls for a place where there is no device (a controller below 0, past
// the last the driver reported or past 8; the same for a camera's controller; a camera other
// than 0) each start a tree of their own code alone, which the error list marks cause. The
// client is made as the launcher makes it, and registered with a driver of two controllers.
TEST(GuideTable, TheLaunchClientsCallsForAPlaceWithNoDeviceStartATreeTheListMarksCause)
{
    Session session("");
    session.StartDriver();
    // Never deleted, as the launcher's: kept where the leak checker sees it.
    static KOrvaneAPILaunchClient* const client = KOrvaneAPICreateLaunchClient();
    ASSERT_NE(client, nullptr);
    auto message = [] {
        int length = 0;
        client->GetLastErrorString(nullptr, length);
        std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
        client->GetLastErrorString(buffer.data(), length);
        return std::string(buffer.data());
    };
    ASSERT_EQ(client->RegisterWithDriver(""), 0) << message();
    ASSERT_EQ(client->GetNumberOfControllers(), 2);
    const std::set<std::string> causes = CauseCodes();
    const struct {
        const char* call;
        std::function<int()> make;
        const char* codes;
    } rows[] = {
        {"LaunchFtToolOfController(-1)", [] { return client->LaunchFtToolOfController(-1); }, "35328"},
        {"LaunchFtToolOfController(2)", [] { return client->LaunchFtToolOfController(2); }, "35328"},
        {"LaunchFtToolOfController(8)", [] { return client->LaunchFtToolOfController(8); }, "35328"},
        {"LaunchFtToolOfCamera(-1, 0)", [] { return client->LaunchFtToolOfCamera(-1, 0); }, "35329"},
        {"LaunchFtToolOfCamera(2, 0)", [] { return client->LaunchFtToolOfCamera(2, 0); }, "35329"},
        {"LaunchFtToolOfCamera(0, 1)", [] { return client->LaunchFtToolOfCamera(0, 1); }, "35330"},
        {"LaunchFtToolOfCamera(0, -1)", [] { return client->LaunchFtToolOfCamera(0, -1); }, "35330"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(row.make(), 1);
        const std::string codes = Codes(message());
        EXPECT_EQ(codes, row.codes);
        EXPECT_EQ(causes.count(codes), 1u) << codes << " starts the tree, and docs/api-errors.md does not mark it cause";
    }
}

// The exported headers, and the classes api/OrvaneAPI.version makes visible ("KData::*;").
std::vector<std::string> ExportedHeaders()
{
    std::vector<std::string> headers;
    for (const auto& entry : std::filesystem::directory_iterator(K_ORVANEAPI_EXPORT_DIR))
        if (entry.path().extension() == ".h")
            headers.push_back(entry.path().string());
    std::sort(headers.begin(), headers.end());
    return headers;
}

std::set<std::string> VisibleClasses()
{
    std::ifstream script(K_ORVANEAPI_VERSION_SCRIPT);
    std::set<std::string> classes;
    for (std::string line; std::getline(script, line);) {
        const std::size_t scope = line.find("::*;");
        if (scope != std::string::npos)
            classes.insert(Trimmed(line.substr(0, scope)));
    }
    return classes;
}

// The reference lists every public call of every exported class, with its types as declared,
// and no call that the headers do not have; the classes read from the headers are those the
// library makes visible, so that a header the reading misses cannot pass unseen.
TEST(GuideReference, ListsEveryPublicCallOfTheExportedClassesAsDeclared)
{
    std::string error;
    const std::vector<ExportedCall> declared = ExportedCalls(ExportedHeaders(), error);
    EXPECT_EQ(error, "");
    std::set<std::string> declaredClasses;
    for (const ExportedCall& call : declared)
        declaredClasses.insert(call.className);
    EXPECT_EQ(declaredClasses, VisibleClasses()) << "the classes of the headers against api/OrvaneAPI.version";

    const std::vector<std::string> classes(declaredClasses.begin(), declaredClasses.end());
    const std::vector<ExportedCall> listed = GuideCalls(K_API_GUIDE, classes, error);
    EXPECT_EQ(error, "");
    auto key = [](const ExportedCall& call) { return call.className + "::" + call.signature; };
    std::set<std::string> inGuide;
    for (const ExportedCall& call : listed)
        inGuide.insert(key(call));
    std::set<std::string> inHeaders;
    for (const ExportedCall& call : declared) {
        inHeaders.insert(key(call));
        EXPECT_EQ(inGuide.count(key(call)), 1u)
            << "docs/api.md does not list " << call.className << "'s " << call.signature << " (" << call.where << ")";
    }
    for (const ExportedCall& call : listed)
        EXPECT_EQ(inHeaders.count(key(call)), 1u)
            << "docs/api.md " << call.where << " lists " << call.className << "'s " << call.signature
            << ", which no exported header declares";
}

// How the reading of headers and of the guide takes declarations: names, defaults, spacing and
// "explicit" do not count; types, const and the class do.
TEST(GuideReference, ReadsDeclarationsAsTheCompilerWould)
{
    const struct {
        const char* declaration;
        const char* signature;
    } rows[] = {
        {"uint16_t* Pixels(int e, int l) const", "uint16_t* Pixels(int, int) const"},
        {"int GetSensorTemperature(float *temperature,int sensor) const", "int GetSensorTemperature(float*, int) const"},
        {"explicit KSystemInformation(KSystemInfoDriver* driverInfo = nullptr)", "KSystemInformation(KSystemInfoDriver*)"},
        {"KSettings(const KSettings& other) = default", "KSettings(const KSettings&)"},
        {"KSettings& operator=(const KSettings& other)", "KSettings& operator=(const KSettings&)"},
        {"~KData()", "~KData()"},
        {"void SetMeasureModeParameters(unsigned char)", "void SetMeasureModeParameters(unsigned char)"},
        {"void SetMeasureModeParameters(unsigned char parameters)", "void SetMeasureModeParameters(unsigned char)"},
        {"bool GetLastErrorString(char* buffer, int& length)", "bool GetLastErrorString(char*, int&)"},
        {"int GetDetectedDriverList(char** list)", "int GetDetectedDriverList(char**)"},
        {"int RegisterWithDriver(std::string name)", "int RegisterWithDriver(std::string)"},
        {"void CopyFrom(const KT850CycleSettings* cycleSettings)", "void CopyFrom(const KT850CycleSettings*)"},
    };
    for (const auto& row : rows) {
        std::string name;
        std::string signature;
        EXPECT_TRUE(CallSignature(row.declaration, name, signature)) << row.declaration;
        EXPECT_EQ(signature, row.signature) << row.declaration;
    }

    TempDir dir;
    std::ofstream(dir / "KView.h") << "#ifndef KVIEW_H\n"
                                      "class KHidden { public: int Hidden(); };\n"
                                      "// A view.\n"
                                      "class K_ORVANEAPI_EXPORT KView : public KBase {\n"
                                      "    int Private();\n"
                                      "public:\n"
                                      "    KView();\n"
                                      "    /* the first */ uint16_t* First(int e,\n"
                                      "                                 int l) const;\n"
                                      "    int Inline() const { return 1; }\n"
                                      "    KView(const KView&) = delete;\n"
                                      "protected:\n"
                                      "    int Protected();\n"
                                      "public:\n"
                                      "    std::string Text(int c);\n"
                                      "private:\n"
                                      "    class Client;\n"
                                      "    friend class KFriend;\n"
                                      "    int Own(int);\n"
                                      "    Client* client_;\n"
                                      "};\n"
                                      "#endif\n";
    std::string error;
    std::vector<std::string> read;
    for (const ExportedCall& call : ExportedCalls({dir / "KView.h"}, error))
        read.push_back(call.className + "::" + call.signature);
    EXPECT_EQ(error, "");
    EXPECT_EQ(read, (std::vector<std::string> {"KView::KView()", "KView::uint16_t* First(int, int) const",
                                                "KView::int Inline() const", "KView::std::string Text(int)"}));

    std::ofstream(dir / "guide.md") << "| `KView` call | does |\n"
                                       "|---|---|\n"
                                       "| `uint16_t* First(int e, int l) const`, `KView()` | the first |\n"
                                       "| `First` alone | not a call |\n"
                                       "\n"
                                       "| call | when |\n"
                                       "|---|---|\n"
                                       "| `int Other()` | not in a table of a class |\n";
    read.clear();
    for (const ExportedCall& call : GuideCalls(dir / "guide.md", {"KView"}, error))
        read.push_back(call.className + "::" + call.signature + " " + call.where);
    EXPECT_EQ(error, "");
    EXPECT_EQ(read, (std::vector<std::string> {"KView::uint16_t* First(int, int) const line 3", "KView::KView() line 3"}));
}

// The row's tree after its call. A call that fails starts a new tree, whatever failed before it
// on the thread: after a settings file that did not exist (35320:1125), a poll whose cycle did
// not come (2000 at the root), a centroid view asked for lens 3 (7400), or default settings the
// session's object could not write (35316:1120:1134), the tree is the row's, and none of the
// earlier codes stands in it. A call that adds nothing leaves the tree the session's object made before it.
TEST_P(GuideRow, TheErrorTreeIsTheGuides)
{
    const Case& c = GetParam();
    const EarlierFailure& earlier = kEarlierFailures[c.earlier];
    SCOPED_TRACE("docs/api.md line " + std::to_string(c.row.line) + ": " + c.row.when + ": " + c.call
                 + (c.row.Fails() ? std::string(" after ") + earlier.name : ""));
    const auto situation = Situations().find(c.row.when);
    ASSERT_NE(situation, Situations().end()) << "a situation the test does not make";
    const auto call = Calls().find(c.call);
    ASSERT_NE(call, Calls().end()) << "a call the test does not make";
    if (c.row.Fails() && earlier.byTheOtherApplication) {
        std::unique_ptr<OtherApplication>& other = TheOtherApplication();
        if (!other) {
            other = std::make_unique<OtherApplication>();
            other->Start();
        }
        ASSERT_TRUE(other->Started()) << "the other application was not registered and initialised";
    }
    Session session(c.mode);
    situation->second.prepare(session);
    ASSERT_FALSE(HasFatalFailure());
    if (!c.row.Fails()) {
        const std::string before = PlantTree(session);
        call->second(session);
        EXPECT_EQ(LastError(session.api), before);
        return;
    }
    earlier.make(session);
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = Codes(LastError(session.api));
    ASSERT_EQ(session.api.GetLastErrorCode(), earlier.root) << before;

    const bool failed = call->second(session);
    const std::string after = Codes(LastError(session.api));
    EXPECT_TRUE(failed);
    const std::string expected = ExpectedCodes(c.row);
    EXPECT_EQ(after, expected) << "before the call: " << before;
    const std::vector<std::string> rowCodes = CodeList(expected);
    for (const std::string& code : CodeList(before)) {
        if (std::find(rowCodes.begin(), rowCodes.end(), code) == rowCodes.end()) {
            EXPECT_EQ(session.api.HasError(std::stoi(code)), false) << code << " of the earlier failure, in " << after;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideRow, testing::ValuesIn(Cases()), CaseName);

}
