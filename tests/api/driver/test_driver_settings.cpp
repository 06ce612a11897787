// The driver proxy's settings file: defaults, saving, loading, the keys a file may lack, a
// stored object of the wrong class, and a save that fails.

#include "api/driver/KT850DriverProxy.h"
#include "api/settings/KControllerInterfaceBoardSettings.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "archive/KArchiveXML.h"
#include "framework/archive/error_codes.h"
#include "framework/util/temp_dir.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a settings file of the proxy's form by hand; a null object leaves its key out.
void WriteSettingsFile(const std::string& file, KAnyObject* cycle, const int* onlyLocal, KAnyObject* camera)
{
    KArchiveXML archive(file, 0, true, "");
    ASSERT_EQ(archive.OpenNew(), 0);
    if (cycle) {
        ASSERT_EQ(archive.WriteObject("CycleSettings", *cycle), 0);
    }
    if (onlyLocal) {
        ASSERT_EQ(archive.WriteObject("OnlyConnectToLocalDrivers", static_cast<unsigned short>(*onlyLocal)), 0);
    }
    if (camera) {
        ASSERT_EQ(archive.WriteObject("CameraSettings", *camera), 0);
    }
    ASSERT_EQ(archive.Close(), 0);
}

// Cycle settings with board settings of the controller-interface board, made from the body.
std::unique_ptr<KT850CycleSettings> SettingsWithBoard()
{
    KT850CycleSettings plain;
    std::vector<uint8_t> body(plain.BodyLength() + 38u, 0x41);
    KMessageWriter writer(body.data(), body.size());
    EXPECT_EQ(plain.Encode(writer), 0);
    // The class number of the board settings replaces the 0 at the end; their 38 bytes follow.
    const std::size_t classAt = writer.Written() - 2;
    body[classAt] = 90;
    body[classAt + 1] = 0;
    auto settings = std::make_unique<KT850CycleSettings>();
    KMessageReader reader(body.data(), body.size());
    EXPECT_EQ(settings->Decode(reader), 0);
    EXPECT_NE(dynamic_cast<KControllerInterfaceBoardSettings*>(settings->GetControllerInterfaceSettings()), nullptr);
    return settings;
}

}

TEST(DriverSettings, MissingFileLeavesDefaults)
{
    TempDir dir;
    KT850DriverProxy proxy(dir / "settings.lmx");
    ClearErrors();
    EXPECT_EQ(proxy.LoadSettings(""), 35320);
    EXPECT_EQ(ErrorCodes().back(), 35320);
    ASSERT_NE(proxy.GetCycleSettings(), nullptr);
    ASSERT_NE(proxy.GetCameraSettings(), nullptr);
    const KT850CycleSettings defaults;
    EXPECT_EQ(proxy.GetCycleSettings()->GetCyclePeriod(), defaults.GetCyclePeriod());
    EXPECT_EQ(proxy.GetCycleSettings()->GetRequestedData(), defaults.GetRequestedData());
    EXPECT_FALSE(PathExists(dir / "settings.lmx"));
}

TEST(DriverSettings, DefaultsAreWrittenEncryptedAndLoadAgain)
{
    TempDir dir;
    const std::string file = dir / "defaults.lmx";
    KT850DriverProxy proxy;
    ClearErrors();
    ASSERT_EQ(proxy.SetDefaultSettings(file), 0);
    EXPECT_EQ(proxy.GetCycleSettings()->GetCyclePeriod(), KT850CycleSettings().GetCyclePeriod());

    // On disk: the encrypted document as upper-case hexadecimal, nothing readable.
    const std::string bytes = ReadFileBytes(file);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find_first_not_of("0123456789ABCDEF"), std::string::npos) << bytes.substr(0, 80);

    KT850DriverProxy loaded;
    EXPECT_EQ(loaded.LoadSettings(file), 0);
    EXPECT_EQ(loaded.GetSettingsFileName(), file);
    EXPECT_EQ(loaded.GetOnlyConnectToLocalDrivers(), 1);
    ASSERT_NE(loaded.GetCycleSettings(), nullptr);
    EXPECT_EQ(loaded.GetCycleSettings()->GetCyclePeriod(), KT850CycleSettings().GetCyclePeriod());

    // A name that cannot be opened fails and keeps the settings.
    KT850CycleSettings* kept = loaded.GetCycleSettings();
    EXPECT_EQ(loaded.SetDefaultSettings(""), 35316);
    EXPECT_EQ(loaded.GetCycleSettings(), kept);
}

TEST(DriverSettings, SavingWithoutANameWritesTheFileLastNamed)
{
    TempDir dir;
    const std::string constructed = dir / "constructed.lmx";
    const std::string loadedName = dir / "loaded.lmx";
    KT850DriverProxy proxy(constructed);
    ASSERT_EQ(proxy.SetDefaultSettings(loadedName), 0);

    // The constructor's name first.
    proxy.GetCycleSettings()->SetCyclePeriod(11111);
    ASSERT_EQ(proxy.SaveSettings(""), 0);
    KT850DriverProxy first;
    ASSERT_EQ(first.LoadSettings(constructed), 0);
    EXPECT_EQ(first.GetCycleSettings()->GetCyclePeriod(), 11111u);

    // Then the name LoadSettings was given.
    ASSERT_EQ(proxy.LoadSettings(loadedName), 0);
    proxy.GetCycleSettings()->SetCyclePeriod(22222);
    ASSERT_EQ(proxy.SaveSettings(""), 0);
    KT850DriverProxy second;
    ASSERT_EQ(second.LoadSettings(loadedName), 0);
    EXPECT_EQ(second.GetCycleSettings()->GetCyclePeriod(), 22222u);
    ASSERT_EQ(first.LoadSettings(""), 0);
    EXPECT_EQ(first.GetCycleSettings()->GetCyclePeriod(), 11111u);
}

TEST(DriverSettings, FilesByTheirKeys)
{
    TempDir dir;
    KT850CycleSettings cycle;
    cycle.SetCyclePeriod(33333);
    KT850CameraSettings camera("");
    const int zero = 0;
    struct Row {
        const char* what;
        KAnyObject* cycle;
        const int* onlyLocal;
        KAnyObject* camera;
        int result;
        uint16_t onlyLocalAfter;
        uint32_t cyclePeriodAfter;
    };
    const uint32_t defaultPeriod = KT850CycleSettings().GetCyclePeriod();
    const Row rows[] = {
        {"every key", &cycle, &zero, &camera, 0, 0, 33333},
        {"without the only-local key", &cycle, nullptr, &camera, 0, 1, 33333},
        {"without cycle settings", nullptr, &zero, &camera, 35320, 1, defaultPeriod},
        {"without camera settings", &cycle, &zero, nullptr, 35320, 0, defaultPeriod},
        // Each key takes only objects of its own class.
        {"camera settings as cycle settings", &camera, &zero, &camera, 35320, 1, defaultPeriod},
        {"cycle settings as camera settings", &cycle, &zero, &cycle, 35320, 0, defaultPeriod},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string file = dir / "keys.lmx";
        WriteSettingsFile(file, row.cycle, row.onlyLocal, row.camera);
        KT850DriverProxy proxy;
        ClearErrors();
        EXPECT_EQ(proxy.LoadSettings(file), row.result);
        EXPECT_EQ(proxy.GetOnlyConnectToLocalDrivers(), row.onlyLocalAfter);
        ASSERT_NE(proxy.GetCycleSettings(), nullptr);
        ASSERT_NE(proxy.GetCameraSettings(), nullptr);
        EXPECT_EQ(proxy.GetCycleSettings()->GetCyclePeriod(), row.cyclePeriodAfter);
        if (row.result == 0)
            continue;
        EXPECT_EQ(ErrorCodes().back(), 35320);
        // The archive form alone returns its own code and adds none.
        KArchiveXML archive(file, 0, true, "");
        ASSERT_EQ(archive.Open(true), 0);
        ClearErrors();
        EXPECT_EQ(proxy.ReadObject(&archive), 35317);
        const std::vector<int> tree = ErrorCodes();
        EXPECT_EQ(std::count(tree.begin(), tree.end(), 35317), 0);
    }
}

TEST(DriverSettings, AFailedSaveLeavesThePreviousFileWhole)
{
    TempDir dir;
    const std::string file = dir / "kept.lmx";
    KT850DriverProxy saved;
    ASSERT_EQ(saved.SetDefaultSettings(file), 0);
    const std::string before = ReadFileBytes(file);

    // Without settings there is nothing to write: the save fails before the file is touched.
    KT850DriverProxy empty(file);
    EXPECT_EQ(empty.WriteObject(nullptr), 35318);
    ClearErrors();
    EXPECT_EQ(empty.SaveSettings(""), 35319);
    EXPECT_EQ(ErrorCodes().back(), 35319);
    EXPECT_EQ(ReadFileBytes(file), before);
}

TEST(DriverSettings, ASavedFileHoldsNothingOfTheOneBefore)
{
    TempDir dir;
    const std::string file = dir / "board.lmx";
    const std::unique_ptr<KT850CycleSettings> withBoard = SettingsWithBoard();
    KT850CameraSettings camera("");
    const int one = 1;
    WriteSettingsFile(file, withBoard.get(), &one, &camera);

    KT850DriverProxy proxy;
    ASSERT_EQ(proxy.LoadSettings(file), 0);
    ASSERT_NE(proxy.GetCycleSettings()->GetControllerInterfaceSettings(), nullptr);
    // The board settings are dropped and the file saved: they must not come back.
    const KT850CycleSettings plain;
    proxy.GetCycleSettings()->CopyFrom(&plain);
    ASSERT_EQ(proxy.GetCycleSettings()->GetControllerInterfaceSettings(), nullptr);
    ASSERT_EQ(proxy.SaveSettings(""), 0);

    KT850DriverProxy reloaded;
    ASSERT_EQ(reloaded.LoadSettings(file), 0);
    EXPECT_EQ(reloaded.GetCycleSettings()->GetControllerInterfaceSettings(), nullptr);
}
