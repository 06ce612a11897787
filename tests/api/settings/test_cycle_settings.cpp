// The cycle settings: defaults, accessors, the body in its own field order with the board
// settings named by class number, the settings document with its nested objects, files plain
// and encrypted, and the classes a body or a file may not smuggle in.

#include "api/settings/KControllerInterfaceBoardSettings.h"
#include "api/settings/KDataExchangeMode.h"
#include "api/settings/KT850CycleSettings.h"
#include "api/settings/KThingsToObserve.h"
#include "api/settings/KTimingBoardSettings.h"
#include "error/KErrorHandler.h"
#include "framework/message/message_body_support.h"
#include "settings_archive_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The default record's body: flags 0x10, time-interpolation mode 1 and offset 0, exposure
// period 1100, active interval 800, cycle period 66666, measure mode 4, target 2000, voltage
// 150, reserved 0, no time stamp, no pulses, all cycles at next call, StreamLatest, no board
// settings.
const Bytes kDefaultBody = {0x10, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x04, 0x00, 0x00,
                            0x20, 0x03, 0x00, 0x00, 0x6A, 0x04, 0x01, 0x00, 0x04, 0xD0, 0x07, 0x96,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};

// The 46 bytes before the class number: counting 1, 2, 3, ... so that each field shows where
// it sat.
Bytes CountingFields()
{
    // The value at an offset is the offset plus one, so a field that starts at offset 20 reads
    // 0x15. The four exchange-mode flags at offsets 42 to 45 become 0x2B to 0x2E, which means this
    // body sets more than one mode at once; tests that copy or store the record have to allow for
    // that.
    Bytes body(46);
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i + 1);
    return body;
}

Bytes ClassNumber(uint16_t number)
{
    // Low byte first, as in the rest of the body: 92 gives 5C 00 and 9999 (0x270F) gives 0F 27.
    return {static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)};
}

// A run of size bytes counting up from first; the cast wraps the count past 0xFF back to 0.
Bytes Counting(std::size_t size, uint8_t first)
{
    Bytes body(size);
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<uint8_t>(first + i);
    return body;
}

// The two board bodies run from 0x61 to 0x78 and from 0x81 to 0xA6. They overlap neither each
// other nor the 0x01 to 0x2E of CountingFields, so a byte in the wrong place shows which part it
// came from. The sizes, 24 and 38, are the body lengths of classes 92 and 90.
const Bytes kTimingBoard = Counting(24, 0x61);
const Bytes kInterfaceBoard = Counting(38, 0x81);

// A default record's fields with the given board settings behind them.
Bytes BodyWith(uint16_t classNumber, const Bytes& settings)
{
    // The last two bytes of the default body are its class number 0; they are cut off so that the
    // given number takes their place at offset 46. With the timing board the whole is 48 + 24 = 72
    // bytes.
    return Concat({Bytes(kDefaultBody.begin(), kDefaultBody.end() - 2), ClassNumber(classNumber), settings});
}

// Gives a record decoded from a body that must be good. The checks here do not stop the test, so
// the record comes back even after a failed decode.
std::unique_ptr<KT850CycleSettings> Decoded(const Bytes& body)
{
    auto settings = std::make_unique<KT850CycleSettings>();
    std::size_t consumed = 0;
    EXPECT_EQ(Decode(*settings, body, consumed), 0);
    // A body with bytes left over fails here, even though decoding itself reported success.
    EXPECT_EQ(consumed, body.size());
    return settings;
}

Bytes BodyOf(const KMessage& message)
{
    // Starts as a failure code, so that the check below cannot pass on a result that was not set.
    int result = -1;
    Bytes body = Encode(message, result);
    EXPECT_EQ(result, 0);
    return body;
}

// The file's raw bytes, read in binary so that encrypted content arrives unchanged. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A settings file in a directory of its own, removed with the fixture.
class CycleSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number keeps test programs that run at the same time out of each other's
        // directory.
        directory = fs::temp_directory_path() / ("cycle_settings_" + std::to_string(getpid()));
        fs::create_directories(directory);
        path = (directory / "settings.lmx").string();
    }

    void TearDown() override { fs::remove_all(directory); }

    // Writes the record under the key that Load reads. Gives -1 when the file cannot be opened,
    // otherwise the first failure of writing and closing, or 0.
    int Save(KT850CycleSettings& settings, bool encrypted)
    {
        KArchiveXML archive(path, 0, encrypted, "");
        if (archive.OpenNew() != 0)
            return -1;
        const int code = archive.WriteObject("CycleSettings", &settings);
        // Closing belongs to the result: a file that was written but could not be closed counts as
        // not saved.
        return code != 0 ? code : archive.Close();
    }

    int Load(KT850CycleSettings& settings, bool encrypted)
    {
        KArchiveXML archive(path, 0, encrypted, "");
        if (archive.Open(true) != 0)
            return -1;
        // Cleared after opening, so that the error tree holds what reading the object reports and
        // nothing from before.
        ClearErrors();
        return archive.ReadObject("CycleSettings", settings);
    }

    fs::path directory;
    std::string path;
};

TEST(CycleSettings, DefaultsAndTheirBody)
{
    const KT850CycleSettings settings;
    EXPECT_EQ(settings.GetRequestedData(), 0x10);
    EXPECT_EQ(settings.GetExposurePeriod(), 1100u);
    EXPECT_EQ(settings.GetExposureActiveInterval(), 800u);
    EXPECT_EQ(settings.GetCyclePeriod(), 66666u);
    EXPECT_EQ(settings.GetMeasureMode(), 4);
    EXPECT_EQ(settings.GetTimeInterpolationMode(), 1);
    EXPECT_EQ(settings.GetTargetPeakIntensity(), 2000);
    EXPECT_EQ(settings.GetVoltage(), 150);
    EXPECT_EQ(settings.GetGetAllCyclesAtNextCall(), 1);
    EXPECT_EQ(settings.GetNumberOfMarkers(), 0u);
    EXPECT_EQ(settings.GetDataExchangeMode(), 2);
    EXPECT_EQ(settings.GetControllerInterfaceSettings(), nullptr);
    // 46 bytes of fixed fields and 2 of class number; without board settings nothing follows.
    EXPECT_EQ(settings.BodyLength(), 48);
    EXPECT_EQ(BodyOf(settings), kDefaultBody);

    // The class can be made from its number alone. The caller owns the new object, hence the
    // unique_ptr.
    const std::unique_ptr<KAnyObject> made(KAnyObject::CreateInstance(83));
    ASSERT_NE(dynamic_cast<KT850CycleSettings*>(made.get()), nullptr);
    EXPECT_EQ(KAnyObject::GetClassInfo(83)->base->classNumber, 150);
    EXPECT_EQ(KAnyObject::GetClassInfo(88)->base->classNumber, 10);
}

TEST(CycleSettings, PortsAndExchangeModes)
{
    KT850CycleSettings settings;
    for (unsigned int port = 0; port < 5; ++port)
        settings.SetPulsesToSendToStroberPort(port, static_cast<uint16_t>(10 + port));
    // 10 + 11 + 12 + 13 + 14: the number of markers is the sum over the five ports.
    EXPECT_EQ(settings.GetNumberOfMarkers(), 60u);
    // Any index above 4 is port 4.
    settings.SetPulsesToSendToStroberPort(7, 40000);
    EXPECT_EQ(settings.GetPulsesToSendToStroberPort(4), 40000);
    EXPECT_EQ(settings.GetPulsesToSendToStroberPort(7), 40000);
    // -1 becomes the largest unsigned value, which is above 4 and so reads port 4 like the 7
    // before it.
    EXPECT_EQ(settings.GetPulsesToSendToStroberPort(static_cast<unsigned int>(-1)), 40000);
    EXPECT_EQ(settings.GetNumberOfMarkers(), 10u + 11 + 12 + 13 + 40000);

    for (int code : {1, 2, 4, 8}) {
        settings.SetDataExchangeMode(code);
        EXPECT_EQ(settings.GetDataExchangeMode(), code);
    }
    for (int code : {0, 3, 5, 16, -1}) {
        settings.SetDataExchangeMode(code);
        EXPECT_EQ(settings.GetDataExchangeMode(), 8) << code;
    }

    // Flags as a body leaves them: the first one set wins, none reads as StreamAll.
    struct Case {
        Bytes flags;
        int code;
    };
    // One byte for each mode, in the order 1, 2, 4, 8. In the second case the flags of 2 and 8 are
    // both set and 2 wins; in the third and fourth, 0xFF and 0x80 show that a flag need not be
    // exactly 1 to count.
    const Case cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, 1},
        {{0x00, 0x01, 0x00, 0x01}, 2},
        {{0x00, 0x00, 0xFF, 0x01}, 4},
        {{0x00, 0x00, 0x00, 0x80}, 8},
    };
    for (const Case& c : cases) {
        Bytes body = kDefaultBody;
        // The flags take the four bytes before the class number, offsets 42 to 45. Setting them in
        // the body is needed for states such as two flags at once, which the setter's single code
        // does not describe.
        std::copy(c.flags.begin(), c.flags.end(), body.begin() + 42);
        EXPECT_EQ(Decoded(body)->GetDataExchangeMode(), c.code);
    }
}

TEST(CycleSettings, BodyFieldsSitInTheirOwnOrder)
{
    const Bytes body = Concat({CountingFields(), ClassNumber(0)});
    const auto settings = Decoded(body);
    // Bytes 01 02 read low byte first. In the same way each expected value below gives its field's
    // offset: its lowest byte less one, so the exposure period (0x09) starts at 8 and the voltage
    // (0x18) sits at 23.
    EXPECT_EQ(settings->GetRequestedData(), 0x0201);
    EXPECT_EQ(settings->GetTimeInterpolationMode(), 0x0403);
    EXPECT_EQ(settings->GetTimeInterpolationOffset(), 0x08070605);
    EXPECT_EQ(settings->GetExposurePeriod(), 0x0C0B0A09u);
    EXPECT_EQ(settings->GetExposureActiveInterval(), 0x100F0E0Du);
    EXPECT_EQ(settings->GetCyclePeriod(), 0x14131211u);
    EXPECT_EQ(settings->GetMeasureMode(), 0x15);
    EXPECT_EQ(settings->GetTargetPeakIntensity(), 0x1716);
    EXPECT_EQ(settings->GetVoltage(), 0x18);
    EXPECT_EQ(settings->GetReserved(), 0x1C1B1A19u);
    EXPECT_EQ(settings->GetUseTimeStamp(), 0x1E1D);
    EXPECT_EQ(settings->GetPulsesToSendToStroberPort(0), 0x201F);
    EXPECT_EQ(settings->GetPulsesToSendToStroberPort(4), 0x2827);
    EXPECT_EQ(settings->GetGetAllCyclesAtNextCall(), 0x2A29);
    // Encoding gives back the exchange flags 2B 2C 2D 2E byte for byte, so decoding keeps them as
    // they came and does not reduce them to one mode.
    EXPECT_EQ(BodyOf(*settings), body);

    Bytes negative = kDefaultBody;
    // FE FF FF FF at offset 4 is -2 as a signed 32-bit number; read as unsigned it would be
    // 4294967294.
    negative[4] = 0xFE;
    negative[5] = 0xFF;
    negative[6] = 0xFF;
    negative[7] = 0xFF;
    EXPECT_EQ(Decoded(negative)->GetTimeInterpolationOffset(), -2);
}

TEST(CycleSettings, BoardSettingsTravelByClassNumber)
{
    const auto timing = Decoded(BodyWith(92, kTimingBoard));
    ASSERT_NE(dynamic_cast<KTimingBoardSettings*>(timing->GetControllerInterfaceSettings()), nullptr);
    // The body length grows with the board settings held: 48 of the record and 24 of the timing
    // board.
    EXPECT_EQ(timing->BodyLength(), 48 + 24);
    EXPECT_EQ(BodyOf(*timing), BodyWith(92, kTimingBoard));

    const auto board = Decoded(BodyWith(90, kInterfaceBoard));
    ASSERT_NE(dynamic_cast<KControllerInterfaceBoardSettings*>(board->GetControllerInterfaceSettings()), nullptr);
    EXPECT_EQ(BodyOf(*board), BodyWith(90, kInterfaceBoard));

    // The base itself is of the kind: an empty body of its own.
    const auto base = Decoded(BodyWith(89, {}));
    ASSERT_NE(base->GetControllerInterfaceSettings(), nullptr);
    EXPECT_EQ(base->GetControllerInterfaceSettings()->GetClassID(), 89);

    // Class number 0 keeps what was held; another class replaces it.
    KControllerInterfaceSettings* held = board->GetControllerInterfaceSettings();
    std::size_t consumed = 0;
    ASSERT_EQ(Decode(*board, kDefaultBody, consumed), 0);
    EXPECT_EQ(board->GetControllerInterfaceSettings(), held);
    // The body just decoded named class 0, yet the record goes out with class 90 and the board's
    // 38 bytes, because what is encoded is what the record holds.
    EXPECT_EQ(BodyOf(*board), BodyWith(90, kInterfaceBoard));
    // The pointer taken above is not used after this decode, since the object it pointed to has
    // been replaced.
    ASSERT_EQ(Decode(*board, BodyWith(92, kTimingBoard), consumed), 0);
    EXPECT_NE(dynamic_cast<KTimingBoardSettings*>(board->GetControllerInterfaceSettings()), nullptr);
}

TEST(CycleSettings, BodyNamingAnotherClassIsRefused)
{
    // The driver's system information, the cycle settings themselves, another settings object,
    // a message, and numbers no class has.
    for (uint16_t number : {16, 83, 88, 91, 150, 9999, 0xFFFF}) {
        SCOPED_TRACE(number);
        auto settings = Decoded(BodyWith(92, kTimingBoard));
        KControllerInterfaceSettings* held = settings->GetControllerInterfaceSettings();
        ClearErrors();
        std::size_t consumed = 0;
        // The 64 bytes behind the class number leave room for a body, so that the failure comes
        // from the class (8331) and not from the body running out (8330).
        EXPECT_EQ(Decode(*settings, BodyWith(number, Bytes(64, 0x01)), consumed), 8331);
        // One code alone, with no deeper cause under it, and the same object still held: the class
        // is refused without an error from reading its body.
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {8331}));
        EXPECT_EQ(settings->GetControllerInterfaceSettings(), held);
    }
    // The tree still holds the last round's error, because it is cleared at the start of a round
    // and not at the end.
    EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorText().find("(T850CYCLESETTINGS_DECODE_CONTROLLERINTERFACESETTINGS)"),
              std::string::npos);
}

TEST(CycleSettings, EveryTruncationFails)
{
    // 72 bytes, so the cuts run from 0 to 71. The body names the timing board while the record
    // below holds the interface board, which makes a wrongly replaced object visible by its type.
    const Bytes body = Concat({CountingFields(), ClassNumber(92), kTimingBoard});
    for (std::size_t size = 0; size < body.size(); ++size) {
        SCOPED_TRACE(size);
        auto settings = Decoded(BodyWith(90, kInterfaceBoard));
        ClearErrors();
        std::size_t consumed = 0;
        EXPECT_EQ(Decode(*settings, Bytes(body.begin(), body.begin() + size), consumed), 8330);
        // The codes run from the deepest cause to the outermost: the cursor's failure first, the
        // record's own code last.
        EXPECT_EQ(ErrorCodes().front(), 15066);
        EXPECT_EQ(ErrorCodes().back(), 8330);
        EXPECT_LE(consumed, size);
        // A cut in the fixed fields changes nothing; a cut board body keeps the board settings
        // held before.
        if (size < 42) {
            // Up to 41 bytes the cut comes before the exchange-mode flags and the whole record is
            // compared. From 42 on, just the type of the board settings is checked, on the line
            // that follows.
            EXPECT_EQ(BodyOf(*settings), BodyWith(90, kInterfaceBoard));
        }
        // With 60 bytes, for example, class 92 has been named and 12 of its 24 bytes are there,
        // and the record still holds the interface board.
        EXPECT_NE(dynamic_cast<KControllerInterfaceBoardSettings*>(settings->GetControllerInterfaceSettings()), nullptr);
    }
}

TEST(CycleSettings, EncodingThatDoesNotFitIsRefused)
{
    const auto settings = Decoded(BodyWith(92, kTimingBoard));
    // The full body needs 72 bytes. 0 and 20 end within the first fields, 45 cuts the last
    // exchange flag, 48 leaves nothing for the board settings, and 71 is one byte short.
    for (std::size_t room : {std::size_t(0), std::size_t(20), std::size_t(45), std::size_t(48), std::size_t(71)}) {
        SCOPED_TRACE(room);
        ClearErrors();
        Bytes out(room);
        // The writer is made here, over a buffer of exactly this room, so that the test decides
        // where the space runs out.
        KMessageWriter writer(out.data(), out.size());
        EXPECT_EQ(settings->Encode(writer), 8332);
        EXPECT_EQ(ErrorCodes().front(), 15067);
        EXPECT_EQ(ErrorCodes().back(), 8332);
    }
}

TEST(CycleSettings, CopiesCloneTheBoardSettings)
{
    auto source = Decoded(Concat({CountingFields(), ClassNumber(92), kTimingBoard}));
    KT850CycleSettings target;
    target.CopyFrom(source.get());
    ASSERT_NE(target.GetControllerInterfaceSettings(), nullptr);
    // A different object with the same content: the copy must own its board settings, or the two
    // records would share one.
    EXPECT_NE(target.GetControllerInterfaceSettings(), source->GetControllerInterfaceSettings());
    EXPECT_EQ(target.GetReserved(), source->GetReserved());
    // The exchange mode travels as its code: of several flags the first one set.
    Bytes expected = BodyOf(*source);
    // The source holds the flags 2B 2C 2D 2E, whose first set flag is mode 1, so the copy encodes
    // 01 00 00 00. The temporary Bytes lives until the end of this statement, long enough for the
    // copying.
    std::copy_n(Bytes {0x01, 0x00, 0x00, 0x00}.begin(), 4, expected.begin() + 42);
    EXPECT_EQ(BodyOf(target), expected);

    // The board settings go on living with the copy alone.
    source.reset();
    // Encoding reads the board settings again after the source is gone, which would fail if the
    // copy still pointed into it.
    EXPECT_EQ(BodyOf(target), expected);

    const KT850CycleSettings constructed(target);
    EXPECT_EQ(BodyOf(constructed), expected);

    // A source without board settings drops the copy's.
    const KT850CycleSettings plain;
    target.CopyFrom(&plain);
    EXPECT_EQ(target.GetControllerInterfaceSettings(), nullptr);
    // The earlier copy had filled the fields with counting values; the default body shows that
    // they are overwritten too, not just the board settings.
    EXPECT_EQ(BodyOf(target), kDefaultBody);

    // Null, the record itself and objects of other classes change nothing.
    auto timing = Decoded(BodyWith(92, kTimingBoard));
    KControllerInterfaceSettings* held = timing->GetControllerInterfaceSettings();
    timing->CopyFrom(nullptr);
    // Dropping the held settings before cloning them would lose them here, where source and target
    // are the same; the same pointer must still be held afterwards.
    timing->CopyFrom(timing.get());
    KThingsToObserve other;
    timing->Copy(&other);
    EXPECT_EQ(timing->GetControllerInterfaceSettings(), held);
    EXPECT_EQ(BodyOf(*timing), BodyWith(92, kTimingBoard));
    // The same call that ignored the other class does copy when given cycle settings, and so drops
    // the board settings.
    timing->Copy(&plain);
    EXPECT_EQ(timing->GetControllerInterfaceSettings(), nullptr);
}

TEST(CycleSettings, ThingsToObserveBecomeFlagsAndBack)
{
    struct Case {
        const char* pixels;
        const char* centroids;
        const char* xyz;
        const char* temperatures;
        uint16_t flags;
        const char* written[4];
    };
    // The first case adds up as Pixels 2 (0x03), Centroids (0x04) and XYZ 2 (0x20), together 0x27.
    // CameraTemperatures adds 0x08. For Pixels and XYZ, a 3 is read like a 1; for Centroids and
    // CameraTemperatures, a 5 or a 7 counts as 1. The last column is what the flags give when
    // written again.
    const Case cases[] = {
        {"2", "5", "2", "0", 0x27, {"2", "1", "2", "0"}},
        {"0", "0", "3", "0", 0x10, {"0", "0", "1", "0"}},
        {"1", "0", "1", "7", 0x19, {"1", "0", "1", "1"}},
        {"3", "0", "0", "0", 0x01, {"1", "0", "0", "0"}},
        {"0", "0", "0", "0", 0x00, {"0", "0", "0", "0"}},
    };
    const char* const keys[] = {"Pixels", "Centroids", "XYZ", "CameraTemperatures"};
    KT850CycleSettings defaults;
    const std::string written = Written("CycleSettings", defaults);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::string document = WithValue(written, "Pixels", c.pixels);
        document = WithValue(document, "Centroids", c.centroids);
        document = WithValue(document, "XYZ", c.xyz);
        document = WithValue(document, "CameraTemperatures", c.temperatures);
        KT850CycleSettings read;
        ASSERT_EQ(ReadBack(document, "CycleSettings", read), 0);
        EXPECT_EQ(read.GetRequestedData(), c.flags);

        const std::string again = Written("CycleSettings", read);
        for (int i = 0; i < 4; ++i) {
            // The rebuilt text comes from the flags and not from the number that was read, so a
            // Centroids of 5 returns as 1.
            const std::string element = "<" + std::string(keys[i]) + ">" + c.written[i] + "</" + keys[i] + ">";
            EXPECT_NE(again.find(element), std::string::npos) << element;
        }
    }

    // The second pixel flag alone is written as Pixels 2.
    KT850CycleSettings second;
    // This state does not survive a document: Pixels 2 is read as both pixel flags, 0x03.
    second.SetRequestedData(0x02);
    EXPECT_NE(Written("CycleSettings", second).find("<Pixels>2</Pixels>"), std::string::npos);
}

TEST(CycleSettings, StreamAllResetsGetAllCyclesAtNextCall)
{
    struct Case {
        int mode;
        const char* stored;
        uint16_t read;
    };
    // Mode 1 reads as 0 and the other modes as 1, whatever number the document holds: the 7 stored
    // with mode 4 becomes 1.
    const Case cases[] = {{1, "1", 0}, {1, "0", 0}, {2, "0", 1}, {4, "7", 1}, {8, "0", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        KT850CycleSettings source;
        source.SetDataExchangeMode(c.mode);
        // The stored value is put in as text, so that it can contradict the exchange mode beside
        // it.
        const std::string document = WithValue(Written("CycleSettings", source), "GetAllCyclesAtNextCall", c.stored);
        KT850CycleSettings read;
        ASSERT_EQ(ReadBack(document, "CycleSettings", read), 0);
        EXPECT_EQ(read.GetDataExchangeMode(), c.mode);
        EXPECT_EQ(read.GetGetAllCyclesAtNextCall(), c.read);
    }
}

TEST(CycleSettings, MissingKeysStopWithTheirCodes)
{
    auto source = Decoded(Concat({CountingFields(), ClassNumber(0)}));
    // Reduces the flags of the counting body to a single mode, and to one that differs from the
    // default 2, so that the check further down can tell whether the key was read.
    source->SetDataExchangeMode(4);
    const std::string written = Written("CycleSettings", *source);

    struct Case {
        const char* element;
        // Deepest first. A missing nested object begins with 1104 and a missing plain key with
        // 1113; a key inside a nested object adds the nested object's own code and 1100 before the
        // code of the cycle settings.
        std::vector<int> codes;  // under the archive's 1100
    };
    const Case cases[] = {
        {"ThingsToObserve", {1104, 8300}},
        {"Pixels", {1113, 8800, 1100, 8300}},
        {"Centroids", {1113, 8801, 1100, 8300}},
        {"XYZ", {1113, 8802, 1100, 8300}},
        {"CameraTemperatures", {1113, 8803, 1100, 8300}},
        {"ExposurePeriod", {1113, 8301}},
        {"ExposureActiveInterval", {1113, 8302}},
        {"TimeInterpolationMode", {1113, 8303}},
        {"TimeInterpolationOffset", {1113, 8304}},
        {"CyclePeriod", {1113, 8305}},
        {"MeasureMode", {1113, 8306}},
        {"TargetPeakIntensity", {1113, 8307}},
        {"Voltage", {1113, 8308}},
        {"UseTimeStamp", {1113, 8310}},
        {"PulsesToSendToStroberPort", {1141, 8311}},
        {"GetAllCyclesAtNextCall", {1113, 8312}},
        {"DataExchangeMode", {1104, 8326}},
        {"BufferedRing", {1113, 9103, 1100, 8326}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        KT850CycleSettings read;
        // The caller gets the archive's outermost code; which key was missing can be told from the
        // error tree alone.
        EXPECT_EQ(ReadBack(Without(written, c.element), "CycleSettings", read), 1100);
        std::vector<int> expected = c.codes;
        expected.push_back(1100);
        EXPECT_EQ(ErrorCodes(), expected);
    }

    // The keys before the missing one are taken over; those after it are not.
    KT850CycleSettings read;
    EXPECT_EQ(ReadBack(Without(written, "GetAllCyclesAtNextCall"), "CycleSettings", read), 1100);
    EXPECT_EQ(read.GetUseTimeStamp(), source->GetUseTimeStamp());
    EXPECT_EQ(read.GetPulsesToSendToStroberPort(3), source->GetPulsesToSendToStroberPort(3));
    EXPECT_EQ(read.GetExposurePeriod(), source->GetExposurePeriod());
    // The document says 4, so the default 2 shows that reading stopped before this key.
    EXPECT_EQ(read.GetDataExchangeMode(), 2);
    // Index 1 is the record's own error, 8312, between the archive's 1113 below it and its 1100
    // above.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1),
              "KT850CycleSettings::ReadObject(GetAllCyclesAtNextCall): Error \n \t "
              "(T850CYCLESETTINGS_READOBJECT_GETALLCYCLESATNEXTCALL)");
}

TEST_F(CycleSettingsFile, SettingsSurviveAFileWithAndWithoutBoardSettings)
{
    struct Case {
        const char* name;
        Bytes body;
        bool encrypted;
    };
    const Case cases[] = {
        {"timing board, encrypted", Concat({CountingFields(), ClassNumber(92), kTimingBoard}), true},
        {"interface board, encrypted", Concat({CountingFields(), ClassNumber(90), kInterfaceBoard}), true},
        {"interface board, plain", Concat({CountingFields(), ClassNumber(90), kInterfaceBoard}), false},
        {"none, encrypted", Concat({CountingFields(), ClassNumber(0)}), true},
        {"none, plain", Concat({CountingFields(), ClassNumber(0)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto saved = Decoded(c.body);
        // The counting body sets several exchange flags, but a file keeps one mode. Without this
        // the bodies compared at the end would differ.
        saved->SetDataExchangeMode(8);
        // Flags the file's keys can say.
        saved->SetRequestedData(0x2F);
        ASSERT_EQ(Save(*saved, c.encrypted), 0);
        // The element name must be readable in a plain file and must not appear in an encrypted
        // one.
        EXPECT_EQ(ReadFile(path).find("<CycleSettings") == std::string::npos, c.encrypted);
        // A plain file without board settings has no such element at all, so its absence is
        // expected in that case too.
        EXPECT_EQ(ReadFile(path).find("ControllerInterfaceSettings") == std::string::npos,
                  c.encrypted || !saved->GetControllerInterfaceSettings());

        // Read into a record that holds other board settings: the file's replace them, or
        // none at all when the file has none.
        auto loaded = Decoded(BodyWith(89, {}));
        ASSERT_EQ(Load(*loaded, c.encrypted), 0);
        // What the file does not keep: the reserved word, and GetAllCyclesAtNextCall, which
        // follows the exchange mode.
        loaded->SetReserved(saved->GetReserved());
        loaded->SetGetAllCyclesAtNextCall(saved->GetGetAllCyclesAtNextCall());
        EXPECT_EQ(BodyOf(*loaded), BodyOf(*saved));
    }
}

TEST(CycleSettings, FileNamingAnotherClassForTheBoardSettingsIsRefused)
{
    auto timing = Decoded(BodyWith(92, kTimingBoard));
    const std::string written = Written("CycleSettings", *timing);
    const std::string stored = "type=\"KTimingBoardSettings\" classID=\"92\"";
    // Stops the test if the attributes are written differently, since the replacements below would
    // otherwise get npos as a position and throw.
    ASSERT_NE(written.find(stored), std::string::npos);

    for (const char* other : {"type=\"KSystemInfoDriver\" classID=\"16\"", "type=\"KThingsToObserve\" classID=\"88\"",
                              "type=\"KT850CycleSettings\" classID=\"83\"", "type=\"Unknown\" classID=\"9999\""}) {
        SCOPED_TRACE(other);
        std::string document = written;
        document.replace(document.find(stored), stored.size(), other);
        // Holds the interface board while the document was written from a timing board, so the
        // type check at the end shows that the failed read kept what was there.
        auto read = Decoded(BodyWith(90, kInterfaceBoard));
        EXPECT_EQ(ReadBack(document, "CycleSettings", *read), 1100);
        EXPECT_TRUE(KErrorHandler::GetInstance()->HasError(8328));
        EXPECT_NE(dynamic_cast<KControllerInterfaceBoardSettings*>(read->GetControllerInterfaceSettings()), nullptr);
    }

    // Board settings of the right class that cannot be read fail the same way.
    KT850CycleSettings read;
    // The key belongs to the timing board, so the cause lies one object deeper: the missing key
    // and the board's own code come before 8328 of the cycle settings.
    EXPECT_EQ(ReadBack(Without(written, "InvertSampleEnableOut"), "CycleSettings", read), 1100);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {1113, 9200, 1139, 8328, 1100}));

    // The base class reads as empty board settings.
    std::string base = written;
    // Only the class is changed; the timing board's keys stay inside the element, and the base
    // class reads without an error in spite of them.
    base.replace(base.find(stored), stored.size(), "type=\"KControllerInterfaceSettings\" classID=\"89\"");
    ASSERT_EQ(ReadBack(base, "CycleSettings", read), 0);
    ASSERT_NE(read.GetControllerInterfaceSettings(), nullptr);
    EXPECT_EQ(read.GetControllerInterfaceSettings()->GetClassID(), 89);
}

}
