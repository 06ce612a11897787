// The facade through the shared library alone, in a program that has a framework of its own
// (as the launcher has): what it answers before any driver is found, the edge cases of its
// arguments, shared copies, and error trees that stay the library's and the calling thread's.

#include "KOrvaneAPI.h"
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The library's error tree of the calling thread, root first, as the facade tells it.
std::vector<int> LibraryCodes(KOrvaneAPI& api)
{
    // The result comes in the order of this fixed list, and a code missing from it goes unnoticed.
    // A test that expects a further code must add it here.
    std::vector<int> codes;
    for (int code : {92100, 92101, 92102, 92103, 92104, 35300, 35342, 8100})
        if (api.HasError(code))
            codes.push_back(code);
    return codes;
}

}

TEST(OrvaneAPILibrary, BeforeAnyDriverIsFound)
{
    KOrvaneAPI api;
    // The count is asked twice because a second search that appended its finds would turn 1 into
    // 2.
    EXPECT_EQ(api.GetNumberOfDetectedDrivers(), 1) << "only the empty entry";
    EXPECT_EQ(api.GetNumberOfDetectedDrivers(), 1) << "listed once";
    char first[16];
    // Filled with 'x' so that the empty string checked below can only come from the call, not from
    // an array that happened to start with zero.
    std::memset(first, 'x', sizeof first);
    // One buffer is enough because the count above is 1; the list needs a pointer for every entry
    // counted.
    char* list[] = {first};
    EXPECT_EQ(api.GetDetectedDriverList(list), 0);
    EXPECT_STREQ(first, "");

    KSystemInformation* information = api.GetSystemInformation();
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->GetDriverSoftwareVersion(), K_ORVANEAPI_VERSION) << "the library's own record";
    EXPECT_EQ(information->GetNumberOfControllers(), 0);
    EXPECT_TRUE(api.IsDataValid());
    EXPECT_FALSE(api.IsInStreamState());
    EXPECT_EQ(api.GetCycleDataBufferSize(), 0u);
    // 65535 is the largest uint16_t, so the casts keep each value as written.
    for (int controller : {0, 7, 8, 65535}) {
        EXPECT_EQ(api.GetCycleData(static_cast<uint16_t>(controller)), nullptr) << controller;
        EXPECT_EQ(api.GetCycleCentroids(static_cast<uint16_t>(controller), 0), nullptr) << controller;
        EXPECT_EQ(api.GetCyclePixels(static_cast<uint16_t>(controller), 0), nullptr) << controller;
        EXPECT_EQ(api.GetCameraTemperatures(static_cast<uint16_t>(controller), 1), nullptr) << controller;
    }

    // Not registered: nothing to take in.
    KControllerState_t state = ControllerState_idle;
    // The preset state must survive the failing call, so the return value is what tells a caller
    // whether the state was filled in.
    EXPECT_EQ(api.GetControllerState(0, &state), 1);
    EXPECT_EQ(api.GetLastErrorCode(), 35342);
    EXPECT_EQ(state, ControllerState_idle);
}

TEST(OrvaneAPILibrary, NullArgumentsAndShortBuffers)
{
    KOrvaneAPI api;
    int count = 5;
    KControllerState_t controllerState = ControllerState_idle;
    KCameraState_t cameraState = T850CameraState_idle;
    char entry[16];
    char* withNull[] = {entry, nullptr};
    // The lambdas capture by reference and run against one shared api, so what an earlier row left
    // in the error tree is still there when the next row starts.
    const struct {
        const char* what;
        std::function<int()> call;
    } rows[] = {
        {"driver list null", [&] { return api.GetDetectedDriverList(nullptr); }},
        {"driver list entry null",
         [&] {
             // The detection runs first so that its one empty entry is there to be written.
             // Passing withNull + 1 makes the null pointer the buffer for that entry.
             api.GetNumberOfDetectedDrivers();
             return api.GetDetectedDriverList(withNull + 1);
         }},
        {"controllers null", [&] { return api.GetNumberOfControllers(nullptr); }},
        {"controller state null", [&] { return api.GetControllerState(0, nullptr); }},
        {"camera state null", [&] { return api.GetCameraState(0, 0, nullptr); }},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.call(), 1) << row.what;
        EXPECT_EQ(api.GetLastErrorCode(), 92103) << row.what << ": nothing taken in first";
        // An exact comparison is stricter than HasError: it also fails if another of the probed
        // codes stands beside 92103.
        EXPECT_EQ(LibraryCodes(api), (std::vector<int>{92103})) << row.what;
    }
    EXPECT_EQ(count, 5);
    EXPECT_EQ(controllerState, ControllerState_idle);
    EXPECT_EQ(cameraState, T850CameraState_idle);

    // A state name's length with a null buffer, nothing taken in: "Running-Undefined".
    int length = 0;
    EXPECT_EQ(api.GetControllerStateName(3, nullptr, length), 0);
    // 17 characters and the terminator: a reported length is the buffer size to allocate, not the
    // string length.
    EXPECT_EQ(length, 18);
    EXPECT_EQ(api.GetCameraStateName(-1, 0, nullptr, length), 0);
    EXPECT_EQ(length, 18);

    // The error message: its length, then cut to the buffer and terminated.
    ASSERT_FALSE(api.GetLastErrorString(nullptr, length));
    // Guards the steps below: a length above 10 makes the vector non-empty and the cut to six
    // bytes a real shortening.
    ASSERT_GT(length, 10);
    std::vector<char> whole(static_cast<std::size_t>(length), 'x');
    ASSERT_TRUE(api.GetLastErrorString(whole.data(), length));
    const std::string message(whole.data());
    EXPECT_EQ(message.size() + 1, static_cast<std::size_t>(length));
    EXPECT_NE(message.find("92103"), std::string::npos) << message;
    char cut[6];
    std::memset(cut, 'x', sizeof cut);
    // The length goes in as the size of the buffer. Six bytes hold five characters and the
    // terminator, hence substr(0, 5) below.
    int cutLength = sizeof cut;
    ASSERT_TRUE(api.GetLastErrorString(cut, cutLength));
    EXPECT_EQ(std::string(cut), message.substr(0, 5));
    // With a length of 0 there is no room even for a terminator, so the call must return false and
    // leave the byte alone.
    int none = 0;
    char untouched = 'x';
    EXPECT_FALSE(api.GetLastErrorString(&untouched, none));
    EXPECT_EQ(untouched, 'x');
}

TEST(OrvaneAPILibrary, SettingsRecords)
{
    KOrvaneAPI api;
    KSettings* settings = api.GetSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetRequestedData(), 0x10) << "defaults while nothing is loaded";
    KSettings mine;
    mine.SetRequestedData(0x24);
    mine.SetCyclePeriod(50000);
    api.SetSettings(&mine);
    // A null record must not clear the one just given: 0x24 and 50000 are still expected below.
    api.SetSettings(nullptr);
    // The address stays the same across SetSettings, so a pointer fetched earlier shows the new
    // values: settings read 0x10 before and reads 0x24 now.
    EXPECT_EQ(api.GetSettings(), settings);
    EXPECT_EQ(settings->GetRequestedData(), 0x24);
    EXPECT_EQ(settings->GetCyclePeriod(), 50000u);
    KSettings* driver = api.GetDriverSettings();
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(driver, settings);
}

TEST(OrvaneAPILibrary, ARecordGivenStaysWhatWasGivenUntilItIsUsed)
{
    TempDir dir;
    std::string file = dir / "settings.lmx";
    KSettings mine;
    mine.SetRequestedData(0x24);
    mine.SetCyclePeriod(30000);
    mine.SetMarkersOnPort(4, 6);
    mine.SetDataExchangeMode(StreamAll);
    // The values compared differ from the defaults seen in these tests, such as 0x10 for the
    // requested data and 66666 for the period, so a record overwritten by defaults cannot pass for
    // the one given.
    const auto isMine = [](const KSettings* settings) {
        return settings->GetRequestedData() == 0x24 && settings->GetCyclePeriod() == 30000u
               && settings->GetMarkersOnPort(4) == 6 && settings->GetDataExchangeMode() == StreamAll;
    };

    // However the proxy's settings came about, before or after the record was given.
    const struct {
        const char* what;
        std::function<void(KOrvaneAPI&)> before;
        std::function<void(KOrvaneAPI&)> after;
    } rows[] = {
        {"no settings at all", [](KOrvaneAPI&) {}, [](KOrvaneAPI&) {}},
        {"defaults written before", [&](KOrvaneAPI& api) { ASSERT_EQ(api.SetDefaultSettings(&file[0]), 0); },
         [](KOrvaneAPI&) {}},
        {"defaults written after", [](KOrvaneAPI&) {},
         [&](KOrvaneAPI& api) { ASSERT_EQ(api.SetDefaultSettings(&file[0]), 0); }},
        {"a file loaded before",
         [&](KOrvaneAPI& api) {
             // ASSERT macros need a function returning void, and a failing one leaves this lambda
             // but not the test. The file is written first so that the load has something to read.
             ASSERT_EQ(api.SetDefaultSettings(&file[0]), 0);
             ASSERT_EQ(api.LoadSettings(&file[0]), 0);
         },
         [](KOrvaneAPI&) {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new object per row, so that settings loaded or defaulted in one row do not carry over
        // into the next.
        KOrvaneAPI api;
        row.before(api);
        api.SetSettings(&mine);
        row.after(api);
        EXPECT_TRUE(isMine(api.GetSettings()));
        // Reading must not use up the waiting record.
        EXPECT_TRUE(isMine(api.GetSettings())) << "asked again";
        KOrvaneAPI copy(api);
        EXPECT_TRUE(isMine(copy.GetSettings())) << "in a copy, which shares the record";
    }

    // Loading a file is asking for its settings: they replace a record that waits.
    KOrvaneAPI api;
    // The file gets the defaults before the record is given, and giving a record does not write to
    // it. The load therefore brings back 66666 and not the 30000 of the record.
    ASSERT_EQ(api.SetDefaultSettings(&file[0]), 0);
    api.SetSettings(&mine);
    ASSERT_EQ(api.LoadSettings(&file[0]), 0);
    EXPECT_EQ(api.GetSettings()->GetCyclePeriod(), 66666u);
}

TEST(OrvaneAPILibrary, SettingsFile)
{
    TempDir dir;
    std::string file = dir / "mine.lmx";
    KOrvaneAPI api;
    KSettings mine;
    mine.SetRequestedData(0x2D);
    mine.SetCyclePeriod(50000);
    mine.SetMarkersOnPort(2, 3);
    mine.SetDataExchangeMode(BufferedRing);
    api.SetSettings(&mine);

    // Nothing to save before settings were loaded, defaulted or initialised: the record alone
    // is not enough.
    EXPECT_EQ(api.SaveSettings(&file[0]), 1);
    EXPECT_EQ(api.GetLastErrorCode(), 92102);
    EXPECT_FALSE(PathExists(file));

    // Defaults into the file, the record given still waiting; then the record saved over them.
    ASSERT_EQ(api.SetDefaultSettings(&file[0]), 0);
    EXPECT_TRUE(PathExists(file));
    EXPECT_EQ(api.GetSettings()->GetCyclePeriod(), 50000u) << "the record given, not yet saved";
    ASSERT_EQ(api.SaveSettings(&file[0]), 0);
    // Saved, the record waits no more: defaults written now show in it.
    std::string defaults = dir / "defaults.lmx";
    // A second file name, so that mine.lmx keeps the saved 50000 for the load below.
    ASSERT_EQ(api.SetDefaultSettings(&defaults[0]), 0);
    EXPECT_EQ(api.GetSettings()->GetCyclePeriod(), 66666u) << "GetSettings shows the defaults now";

    // A separate object does the loading, so the values checked come from the file and not from
    // what api holds in memory.
    KOrvaneAPI other;
    ASSERT_EQ(other.LoadSettings(&file[0]), 0);
    const KSettings* loaded = other.GetSettings();
    EXPECT_EQ(loaded->GetRequestedData(), 0x2D);
    EXPECT_EQ(loaded->GetCyclePeriod(), 50000u);
    EXPECT_EQ(loaded->GetMarkersOnPort(2), 3);
    EXPECT_EQ(loaded->GetDataExchangeMode(), BufferedRing);

    // The name last loaded is the one an empty name means.
    KSettings changed(loaded);
    changed.SetCyclePeriod(40000);
    other.SetSettings(&changed);
    char empty[] = "";
    ASSERT_EQ(other.SaveSettings(empty), 0);
    KOrvaneAPI third;
    // Loading by full name and finding 40000 shows that the save with the empty name went to
    // mine.lmx.
    ASSERT_EQ(third.LoadSettings(&file[0]), 0);
    EXPECT_EQ(third.GetSettings()->GetCyclePeriod(), 40000u);

    // A file that cannot be read: 1, and the record keeps what it had.
    std::string missing = dir / "missing.lmx";
    std::string broken = dir.Write("broken.lmx", "<not settings");
    // Pointers to the strings, because &(*name)[0] must yield a writable char*.
    for (std::string* name : {&missing, &broken}) {
        EXPECT_EQ(third.LoadSettings(&(*name)[0]), 1) << *name;
        EXPECT_TRUE(third.HasError(35320)) << *name;
    }
    // The period is no longer the 40000 that third had loaded: after a failed load a caller has to
    // load or set its settings again.
    KSettings kept(third.GetSettings());
    EXPECT_EQ(kept.GetCyclePeriod(), 66666u) << "the defaults the proxy fell back to";
    EXPECT_EQ(ReadFileBytes(file).empty(), false);
}

TEST(OrvaneAPILibrary, OperationsThatNeedADriver)
{
    KOrvaneAPI api;
    uint32_t cycles = 7;
    const struct {
        const char* what;
        std::function<int()> call;
        int code;
    } rows[] = {
        {"Initialise", [&] { return api.Initialise(); }, 35342},
        {"StartMeasurements", [&] { return api.StartMeasurements(); }, 35306},
        {"StopMeasurements", [&] { return api.StopMeasurements(true); }, 35309},
        {"NextCycle", [&] { return api.NextCycle(); }, 35342},
        {"ShutDown", [&] { return api.ShutDown(1); }, 35310},
        {"Resume", [&] { return api.Resume(); }, 35311},
        {"RunUnitTests", [&] { return api.RunUnitTests(); }, 35331},
        {"EnableBufferedCyclesDownload", [&] { return api.EnableBufferedCyclesDownload(); }, 35339},
        {"GetNumberOfBufferedCycles", [&] { return api.GetNumberOfBufferedCycles(&cycles); }, 35344},
        {"GetNumberOfBufferedCycles null", [&] { return api.GetNumberOfBufferedCycles(nullptr); }, 92103},
    };
    EXPECT_EQ(api.GetControllerState(0, nullptr), 1);
    for (const auto& row : rows) {
        EXPECT_EQ(row.call(), 1) << row.what;
        // HasError looks for the code anywhere in the tree, so a row holds even when its code is
        // not the last one; the last code is printed to help with a failure.
        EXPECT_TRUE(api.HasError(row.code)) << row.what << ": " << api.GetLastErrorCode();
    }
    // No device has the serial number: a failure that no code names leaves an empty tree.
    EXPECT_EQ(api.LaunchFtTool("C1001"), 1);
    EXPECT_EQ(api.GetLastErrorCode(), 0);
    EXPECT_FALSE(api.HasError(92103));
    EXPECT_EQ(cycles, 7u);
    EXPECT_FALSE(api.IsInBufferedMeasureMode());
    for (int controller : {0, 7})
        EXPECT_EQ(api.GetCycleData(static_cast<uint16_t>(controller)), nullptr) << "no views before Initialise";

    char* nothing = nullptr;
    // Wrapping the lambdas in std::function gives them one common type, without which the braced
    // list could not be deduced.
    for (const auto& call : {std::function<int()>([&] { return api.SetDefaultSettings(nothing); }),
                             std::function<int()>([&] { return api.SaveSettings(nothing); }),
                             std::function<int()>([&] { return api.LoadSettings(nothing); })}) {
        EXPECT_EQ(call(), 1);
        EXPECT_EQ(api.GetLastErrorCode(), 92103);
    }
}

TEST(OrvaneAPILibrary, CopiesShareOneClientFreedByTheLast)
{
    // On the heap, so that it can be destroyed while the copies live on.
    auto* first = new KOrvaneAPI;
    KOrvaneAPI second;
    KSystemInformation* information = first->GetSystemInformation();
    KSettings mine;
    mine.SetCyclePeriod(12345);
    first->SetSettings(&mine);
    first->GetNumberOfDetectedDrivers();

    second = *first;
    const KOrvaneAPI& itself = second;
    // Self-assignment must leave the share intact; going through a reference keeps compilers from
    // warning about it.
    second = itself;
    KOrvaneAPI third(second);
    EXPECT_EQ(second.GetSystemInformation(), information);
    EXPECT_EQ(third.GetSettings()->GetCyclePeriod(), 12345u);
    // Two holders remain, second and third, so the client must not be freed here.
    delete first;
    // The shared client outlives the object that made it.
    EXPECT_EQ(second.GetSystemInformation()->GetDriverSoftwareVersion(), K_ORVANEAPI_VERSION);
    EXPECT_EQ(third.GetNumberOfDetectedDrivers(), 1);
    // second leaves the share and takes over the temporary's client, while third keeps the old
    // one. Both clients are alive at once, so their addresses must differ.
    second = KOrvaneAPI();
    EXPECT_NE(second.GetSystemInformation(), third.GetSystemInformation());
}

TEST(OrvaneAPILibrary, EachThreadAndTheProgramKeepTheirOwnErrors)
{
    KOrvaneAPI api;
    // Puts 92103 into this thread's tree before the other thread starts, so that there is
    // something which could leak across.
    ASSERT_EQ(api.GetControllerState(0, nullptr), 1);
    KDataTemperatures temperatures;
    float t = 0;
    std::thread other([&] {
        EXPECT_EQ(api.GetLastErrorCode(), 0) << "a new thread starts without errors";
        // This error is raised by an object unrelated to api, yet api reports it: the tree belongs
        // to the thread, not to the object.
        EXPECT_EQ(temperatures.GetSensorTemperature(&t, 0), 1);
        EXPECT_EQ(api.GetLastErrorCode(), 92103);
        EXPECT_EQ(api.GetNumberOfControllers(nullptr), 1);
        KControllerState_t state;
        EXPECT_EQ(api.GetControllerState(0, &state), 1);
        EXPECT_EQ(api.GetLastErrorCode(), 35342);
    });
    // The lambda uses locals by reference, so the join must come before they go; it also ensures
    // that the other thread's errors have been raised before the checks below.
    other.join();
    EXPECT_EQ(api.GetLastErrorCode(), 92103);
    // 35342 was raised on this same api object, but in the other thread, so it must not show here.
    EXPECT_FALSE(api.HasError(35342));

    // The library keeps a framework of its own: the program's tree and table know nothing of it.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 0);
    EXPECT_EQ(KErrorMap::GetInstance()->GetTexts().count(92103), 0u);
}
