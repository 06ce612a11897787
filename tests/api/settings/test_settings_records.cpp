// The settings records the client API keeps and sends: sensor and camera settings, the
// data-exchange mode and the two board settings. Bodies byte for byte and every truncation,
// settings documents and their missing keys, copies and the board settings' text forms.

#include "api/settings/KControllerInterfaceBoardSettings.h"
#include "api/settings/KDataExchangeMode.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850SensorSettings.h"
#include "api/settings/KTimingBoardSettings.h"
#include "error/KErrorHandler.h"
#include "framework/message/message_body_support.h"
#include "settings_archive_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A body of the given size whose bytes are 1, 2, 3, ...: each value then shows where it sat.
Bytes Counting(std::size_t size)
{
    Bytes body(size);
    // The cast would wrap after 255 bytes. The largest body here has 65, so no value is zero and
    // none occurs twice, and a swapped or skipped byte shows up in a comparison.
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<uint8_t>(i + 1);
    return body;
}

// Uses EXPECT because the ASSERT macros need a function that returns void. A failed decode is
// therefore reported, but the caller still gets a record and goes on with it.
template <class T>
std::unique_ptr<T> DecodedFrom(const Bytes& body)
{
    auto record = std::make_unique<T>();
    std::size_t consumed = 0;
    EXPECT_EQ(Decode(*record, body, consumed), 0);
    return record;
}

const Bytes kDefaultSensor = {0x01, 0x00, 0x00, 0xFE, 0x07, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00,
                              0xF6, 0x0F, 0xB8, 0x0B, 0xF4, 0x01, 0x00, 0x00, 0x00, 0x3F};

// The body serves two purposes: it is what a new record must encode to, and what a record must
// still encode to after a decode that failed.
struct Golden {
    const char* name;
    int classNumber;
    Bytes body;
    int truncatedCode;  // the record's own code over the cursor's 15066, or 15066 alone
};

// The camera body is two bytes of its own followed by three sensor bodies of 21 bytes, 2 + 3 * 21
// = 65. KDataExchangeMode is not in the table; its tests go through ModeFrom and BodyOf. The list
// is built on the first call and then shared by the tests that loop over it.
const std::vector<Golden>& Goldens()
{
    static const std::vector<Golden> goldens = {
        {"sensor", 84, kDefaultSensor, 15066},
        {"camera", 85, Concat({{0x00, 0x00}, kDefaultSensor, kDefaultSensor, kDefaultSensor}), 8501},
        {"timing board", 92, Bytes(24, 0), 15066},
        {"controller-interface board", 90, Bytes(38, 0), 15066},
    };
    return goldens;
}

KDataExchangeMode ModeFrom(const Bytes& body)
{
    KDataExchangeMode mode;
    // The reader gets only a pointer and a length, so the bytes need an owner that lives until
    // Decode has returned.
    const Bytes copy(body);
    KMessageReader reader(copy.data(), copy.size());
    EXPECT_EQ(mode.Decode(reader), 0);
    return mode;
}

Bytes BodyOf(const KDataExchangeMode& mode)
{
    // The buffer is exactly as long as BodyLength says, so comparing the result with a four-byte
    // literal checks the length as well as the contents.
    Bytes out(mode.BodyLength());
    KMessageWriter writer(out.data(), out.size());
    EXPECT_EQ(mode.Encode(writer), 0);
    return out;
}

template <class T>
std::string Printed(const T& settings)
{
    std::ostringstream out;
    settings.Print(out);
    return out.str();
}

}

TEST(SettingsRecords, ClassesAreRegisteredWithTheirBases)
{
    struct Case {
        int number;
        const char* name;
        int base;
    };
    const Case cases[] = {
        {84, "KT850SensorSettings", 150},
        {85, "KT850CameraSettings", 150},
        {91, "KDataExchangeMode", 10},
        {92, "KTimingBoardSettings", 89},
        {90, "KControllerInterfaceBoardSettings", 89},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // CreateInstance hands over a plain pointer; the unique_ptr takes ownership so that each
        // object is freed at the end of its turn.
        const std::unique_ptr<KAnyObject> made(KAnyObject::CreateInstance(c.number));
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->GetClassName(), c.name);
        EXPECT_EQ(made->GetClassID(), c.number);
        // The base is compared by class number: the sensor and camera settings share base 150, the
        // two board settings share base 89, and the exchange mode stands on 10.
        EXPECT_EQ(KAnyObject::GetClassInfo(c.number)->base->classNumber, c.base);
    }
}

TEST(SettingsRecords, DefaultsEncodeToTheWireBytesAndBack)
{
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.name);
        const MessagePtr record = Created(g.classNumber);
        EXPECT_EQ(record->BodyLength(), g.body.size());
        // Starts at -1 so that the 0 expected below must have been set by the encoding.
        int result = -1;
        EXPECT_EQ(Encode(*record, result), g.body);
        EXPECT_EQ(result, 0);

        // Every byte of a body lands in a value and comes back out at its place.
        const Bytes counting = Counting(g.body.size());
        // A second, new record is used so that nothing from the default encoding above can take
        // part in the round trip.
        const MessagePtr decoded = Created(g.classNumber);
        std::size_t consumed = 0;
        EXPECT_EQ(Decode(*decoded, counting, consumed), 0);
        EXPECT_EQ(consumed, counting.size());
        EXPECT_EQ(Encode(*decoded, result), counting);
    }
}

TEST(SettingsRecords, EveryTruncationFailsAndChangesNothing)
{
    for (const Golden& g : Goldens()) {
        const Bytes counting = Counting(g.body.size());
        // Runs from an empty body to one byte short of the full one: 21 + 65 + 24 + 38 = 148
        // decodes over the four records. Each cut gets its own record, so a change made by one
        // cannot hide in the next.
        for (std::size_t size = 0; size < g.body.size(); ++size) {
            SCOPED_TRACE(std::string(g.name) + " cut to " + std::to_string(size));
            const MessagePtr record = Created(g.classNumber);
            // The list is emptied for each cut because front and back below must belong to this
            // decode alone.
            ClearErrors();
            std::size_t consumed = 0;
            EXPECT_EQ(Decode(*record, Bytes(counting.begin(), counting.begin() + size), consumed), g.truncatedCode);
            // The cursor's code is recorded first and the record's own code last. For the camera
            // that is 15066 at the front and 8501 at the back; for the other three both ends are
            // 15066.
            EXPECT_EQ(ErrorCodes().front(), 15066);
            EXPECT_EQ(ErrorCodes().back(), g.truncatedCode);
            int result = -1;
            // The record must still hold its defaults. A camera cut to 64 bytes has two complete
            // sensors in front of the gap, and even their values must not have been taken over.
            EXPECT_EQ(Encode(*record, result), g.body);
        }
    }
}

TEST(SettingsRecords, CameraEncodingThatDoesNotFitIsRefused)
{
    const KT850CameraSettings camera;
    // All three are too small for the 65 bytes: 1 ends within the camera's own two bytes, 30 ends
    // inside the second sensor, which covers offsets 23 to 43, and 64 lacks just the last byte.
    for (std::size_t room : {std::size_t(1), std::size_t(30), std::size_t(64)}) {
        SCOPED_TRACE(room);
        ClearErrors();
        Bytes out(room);
        KMessageWriter writer(out.data(), out.size());
        EXPECT_EQ(camera.Encode(writer), 8500);
        // 15067 is recorded first and 8500 after it; the later one is also what Encode returns.
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {15067, 8500}));
    }
}

TEST(SettingsRecords, SensorValuesSitWhereTheBodySaysAndIndexIsKept)
{
    const auto sensor = DecodedFrom<KT850SensorSettings>(Counting(21));
    EXPECT_EQ(sensor->GetAutoWindowSelection(), 0x01);
    // Values are stored low byte first. Offsets 1 and 2 hold 0x02 and 0x03, which read as 0x0302;
    // the four bytes from offset 5 give 0x09080706 in the same way.
    EXPECT_EQ(sensor->GetFirstPixelIndex(), 0x0302);
    EXPECT_EQ(sensor->GetWindowSize(), 0x0504);
    EXPECT_EQ(sensor->GetExposureTime(), 0x09080706u);
    EXPECT_EQ(sensor->GetMinIntensityFullWindow(), 0x0B0A);
    EXPECT_EQ(sensor->GetMaxIntensityFullWindow(), 0x0D0C);
    EXPECT_EQ(sensor->GetMaxIntensitySelectedWindow(), 0x0F0E);
    EXPECT_EQ(sensor->GetMinPeakHeightSelectedWindow(), 0x1110);

    // The sensor index is not among the 21 body bytes. It comes from the constructor here, and the
    // other values are the defaults.
    const KT850SensorSettings defaults(2, "lens");
    EXPECT_EQ(defaults.GetSensorIndex(), 2);
    EXPECT_EQ(defaults.GetWindowSize(), 2046);
    EXPECT_FLOAT_EQ(defaults.GetMaxSecondPeakRatio(), 0.5f);
}

TEST(SettingsRecords, CameraSensorsKeepTheirPlaceAndCopiesOverwriteThem)
{
    KT850CameraSettings camera("camera");
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_EQ(camera.GetSensorSettings(i)->GetSensorIndex(), static_cast<int32_t>(i));
    // An index past the end gives the last sensor instead of null or an error. Both 5 and the
    // largest unsigned value lead to sensor 2.
    EXPECT_EQ(camera.GetSensorSettings(5), camera.GetSensorSettings(2));
    EXPECT_EQ(camera.GetSensorSettings(static_cast<unsigned int>(-1)), camera.GetSensorSettings(2));

    // A source whose sensors carry other indexes and values.
    const auto source = DecodedFrom<KT850CameraSettings>(Counting(65));
    KT850CameraSettings swapped;
    // Puts the source's third sensor into the first place, so that sensor 0 of this camera now
    // carries index 2. The copy further down relies on that.
    swapped.GetSensorSettings(0)->CopyFrom(source->GetSensorSettings(2));

    // CopyFrom must write into the sensor objects that exist already. Pointers a caller got from
    // GetSensorSettings stay valid across the copy, which is why the addresses are compared and
    // not only the values.
    const KT850SensorSettings* before[3] = {camera.GetSensorSettings(0), camera.GetSensorSettings(1),
                                            camera.GetSensorSettings(2)};
    camera.CopyFrom(source.get());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(camera.GetSensorSettings(i), before[i]);
    EXPECT_EQ(camera.GetDigitalIO(), 0x01);
    EXPECT_EQ(camera.GetTemperatureCompensation(), 0x02);
    EXPECT_EQ(camera.GetSensorSettings(1)->GetFirstPixelIndex(), source->GetSensorSettings(1)->GetFirstPixelIndex());

    // The index travels with the values.
    camera.CopyFrom(&swapped);
    EXPECT_EQ(camera.GetSensorSettings(0)->GetSensorIndex(), 2);
    // A null source is accepted and changes nothing, so the index 2 from the copy before is still
    // there.
    camera.CopyFrom(nullptr);
    EXPECT_EQ(camera.GetSensorSettings(0)->GetSensorIndex(), 2);

    // The copy constructor is checked through the encoding: all 65 bytes must match, which covers
    // the camera's own two values and the three sensors at once.
    const KT850CameraSettings copy(*source);
    int result = -1;
    EXPECT_EQ(Encode(copy, result), Counting(65));
}

TEST(SettingsRecords, CameraSettingsSurviveASettingsDocument)
{
    Bytes body = Counting(65);
    // In a document DigitalIO is four cells that count with one bit each, so only values from 0 to
    // 15 can survive. 0x0B is 1 + 2 + 8, which leaves cell 2 as the one that is zero.
    body[0] = 0x0B;
    // A ratio the file's six digits hold exactly: 0.25.
    for (std::size_t sensor = 0; sensor < 3; ++sensor) {
        // Skips the camera's two bytes, then 21 for each earlier sensor, then the 17 bytes in
        // front of the ratio: offsets 19, 40 and 61. The four bytes written there are 0x3E800000,
        // low byte first.
        const std::size_t ratio = 2 + 21 * sensor + 17;
        body[ratio] = 0x00;
        body[ratio + 1] = 0x00;
        body[ratio + 2] = 0x80;
        body[ratio + 3] = 0x3E;
    }
    auto camera = DecodedFrom<KT850CameraSettings>(body);
    int result = -1;
    const std::string document = Written("CameraSettings", *camera, &result);
    ASSERT_EQ(result, 0);

    KT850CameraSettings read;
    ASSERT_EQ(ReadBack(document, "CameraSettings", read), 0);
    EXPECT_EQ(read.GetDigitalIO(), 0x0B);
    EXPECT_EQ(read.GetTemperatureCompensation(), 0x02);
    for (unsigned int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const KT850SensorSettings* expected = camera->GetSensorSettings(i);
        const KT850SensorSettings* got = read.GetSensorSettings(i);
        EXPECT_EQ(got->GetAutoWindowSelection(), expected->GetAutoWindowSelection());
        EXPECT_EQ(got->GetExposureTime(), expected->GetExposureTime());
        EXPECT_EQ(got->GetMinPeakHeightSelectedWindow(), expected->GetMinPeakHeightSelectedWindow());
        // An exact comparison is possible because 0.25 has an exact binary form and also survives
        // the decimal text. The default of 0.5 would fail here, so the value must have come from
        // the document.
        EXPECT_EQ(got->GetMaxSecondPeakRatio(), 0.25f);
        EXPECT_EQ(got->GetSensorIndex(), static_cast<int32_t>(i));
    }
}

TEST(SettingsRecords, DigitalIOTakesTheLowestBitOfEachCell)
{
    struct Case {
        const char* cells[4];
        int digitalIO;
    };
    // Cell i supplies bit i of the result. For 2, 3, 5, 7 the lowest bits are 0, 1, 1, 1, which
    // gives 2 + 4 + 8 = 14.
    const Case cases[] = {
        {{"1", "1", "0", "1"}, 11},
        {{"0", "0", "0", "0"}, 0},
        // Every cell counts with its lowest bit only, the first one included.
        {{"3", "2", "0", "0"}, 1},
        {{"2", "3", "5", "7"}, 14},
        {{"255", "255", "255", "255"}, 15},
    };
    KT850CameraSettings camera;
    const std::string written = Written("CameraSettings", camera);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digitalIO);
        // Each case starts again from the untouched document, so cells replaced by an earlier case
        // do not remain.
        std::string document = written;
        for (int i = 0; i < 4; ++i)
            document = WithValue(document, "cell" + std::to_string(i), c.cells[i]);
        KT850CameraSettings read;
        ASSERT_EQ(ReadBack(document, "CameraSettings", read), 0);
        EXPECT_EQ(read.GetDigitalIO(), c.digitalIO);
    }
}

TEST(SettingsRecords, MissingCameraKeysStopWithTheirCodes)
{
    const auto source = DecodedFrom<KT850CameraSettings>(Counting(65));
    const std::string written = Written("CameraSettings", *source);

    // Without "MaxSecondPeakRatio" in sensor 0: its eight earlier keys are taken over.
    {
        KT850CameraSettings read;
        EXPECT_EQ(ReadBack(Without(written, "MaxSecondPeakRatio"), "CameraSettings", read), 1100);
        // The codes run from the inside out: 8408 for the sensor's key, 8502 for the camera's
        // sensor settings, and at last 1100, which is also what the call returns. The entry at
        // position 1 therefore names the missing key.
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {1113, 8408, 1105, 8502, 1100}));
        const KT850SensorSettings* sensor = read.GetSensorSettings(0);
        EXPECT_EQ(sensor->GetMinPeakHeightSelectedWindow(), source->GetSensorSettings(0)->GetMinPeakHeightSelectedWindow());
        EXPECT_EQ(sensor->GetAutoWindowSelection(), source->GetSensorSettings(0)->GetAutoWindowSelection());
        // The ratio keeps the default of the new record, since its key was the one that was
        // missing.
        EXPECT_FLOAT_EQ(sensor->GetMaxSecondPeakRatio(), 0.5f);
        EXPECT_NE(KErrorHandler::GetInstance()->GetErrorTextAt(1).find("(T850SENSORSETTINGS_READOBJECT_MAXSECONDPEAKRATIO)"),
                  std::string::npos);
    }

    // Without "DigitalIO": temperature compensation is taken over, DigitalIO keeps its value.
    {
        KT850CameraSettings read;
        EXPECT_EQ(ReadBack(Without(written, "DigitalIO"), "CameraSettings", read), 1100);
        EXPECT_EQ(ErrorCodes()[1], 8504);
        EXPECT_EQ(read.GetTemperatureCompensation(), 0x02);
        // The document's source had DigitalIO 1, so the 0 is the new record's own value.
        EXPECT_EQ(read.GetDigitalIO(), 0);
    }

    struct Case {
        const char* element;
        int code;
    };
    // With 8408 above, the sensor has one code for each of its nine keys, 8400 to 8408 in the
    // order of reading. The first two entries are codes of the camera itself.
    const Case cases[] = {
        {"TemperatureCompensation", 8506},
        {"SensorSettings", 8502},
        {"AutoWindowSelection", 8400},
        {"FirstPixelIndex", 8401},
        {"WindowSize", 8402},
        {"ExposureTime", 8403},
        {"MinIntensityFullWindow", 8404},
        {"MaxIntensityFullWindow", 8405},
        {"MaxIntensitySelectedWindow", 8406},
        {"MinPeakHeightSelectedWindow", 8407},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        KT850CameraSettings read;
        EXPECT_NE(ReadBack(Without(written, c.element), "CameraSettings", read), 0);
        // Only the presence of the code is checked here, not its place in the list.
        EXPECT_TRUE(KErrorHandler::GetInstance()->HasError(c.code));
    }
}

TEST(SettingsRecords, ExchangeModeSettersKeepOneFlag)
{
    KDataExchangeMode mode;
    EXPECT_FALSE(mode.IsStreamAll());
    EXPECT_TRUE(mode.IsStreamLatest());
    EXPECT_FALSE(mode.IsBufferedLinear());
    EXPECT_FALSE(mode.IsBufferedRing());
    EXPECT_EQ(BodyOf(mode), (Bytes {0x00, 0x01, 0x00, 0x00}));

    // Setting a flag clears the other three, here the StreamLatest flag that a new mode starts
    // with. The body bytes stand for StreamAll, StreamLatest, BufferedLinear and BufferedRing, in
    // this order.
    mode.SetBufferedRing(true);
    EXPECT_EQ(BodyOf(mode), (Bytes {0x00, 0x00, 0x00, 0x01}));
    // Clearing the flag that is set does not bring the default back: the mode is left with no flag
    // at all.
    mode.SetBufferedRing(false);
    EXPECT_EQ(BodyOf(mode), (Bytes {0x00, 0x00, 0x00, 0x00}));
    mode.SetStreamAll(true);
    // Clearing a flag that is already clear must leave the others alone, so StreamAll stays set.
    mode.SetBufferedLinear(false);
    EXPECT_EQ(BodyOf(mode), (Bytes {0x01, 0x00, 0x00, 0x00}));
    mode.SetBufferedLinear(true);
    EXPECT_EQ(BodyOf(mode), (Bytes {0x00, 0x00, 0x01, 0x00}));
}

TEST(SettingsRecords, ExchangeModeBodyIsTakenAsItStands)
{
    // Decoding does not go through the setters' rule of one flag: three are set at once here. Any
    // byte other than zero counts as true, and 0xFF, 0x02 and 0x80 are written back as they came,
    // not reduced to 1.
    const KDataExchangeMode mode = ModeFrom({0xFF, 0x00, 0x02, 0x80});
    EXPECT_TRUE(mode.IsStreamAll());
    EXPECT_FALSE(mode.IsStreamLatest());
    EXPECT_TRUE(mode.IsBufferedLinear());
    EXPECT_TRUE(mode.IsBufferedRing());
    EXPECT_EQ(BodyOf(mode), (Bytes {0xFF, 0x00, 0x02, 0x80}));

    // The flag holds the sign-extended byte: written to a document it reads -1.
    KDataExchangeMode minusOne = ModeFrom({0xFF, 0x00, 0x00, 0x00});
    const std::string document = Written("Mode", minusOne);
    EXPECT_NE(document.find("<StreamAll>-1</StreamAll>"), std::string::npos);

    for (std::size_t size = 0; size < 4; ++size) {
        SCOPED_TRACE(size);
        KDataExchangeMode cut;
        // Differs from a new mode in all four bytes, so a flag taken over before the failure would
        // show in the body compared below.
        const Bytes body = {0x01, 0x00, 0x01, 0x01};
        const Bytes part(body.begin(), body.begin() + size);
        KMessageReader reader(part.data(), part.size());
        EXPECT_EQ(cut.Decode(reader), 15066);
        EXPECT_EQ(BodyOf(cut), (Bytes {0x00, 0x01, 0x00, 0x00}));
    }
}

TEST(SettingsRecords, ExchangeModeDocumentIsTakenAsItStands)
{
    KDataExchangeMode both;
    both.SetStreamAll(true);
    // The second flag has to be put into the text, because the setters cannot produce a mode with
    // two flags set.
    std::string document = WithValue(Written("Mode", both), "BufferedRing", "1");
    KDataExchangeMode read;
    ASSERT_EQ(ReadBack(document, "Mode", read), 0);
    EXPECT_TRUE(read.IsStreamAll());
    EXPECT_TRUE(read.IsBufferedRing());

    // Without "BufferedLinear": the two flags before it are taken over, and the code has no
    // text of its own.
    KDataExchangeMode partial;
    partial.SetBufferedRing(true);
    KDataExchangeMode source;
    source.SetStreamAll(true);
    document = WithValue(Without(Written("Mode", source), "BufferedLinear"), "StreamLatest", "1");
    EXPECT_EQ(ReadBack(document, "Mode", partial), 1100);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {1113, 9102, 1100}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1), "Undocumented error code");
    EXPECT_TRUE(partial.IsStreamAll());
    EXPECT_TRUE(partial.IsStreamLatest());
    // This flag was set before reading. The document has it as 0, but reading stopped at the
    // missing BufferedLinear and never came to it.
    EXPECT_TRUE(partial.IsBufferedRing());

    // The order matters: the position in this list is added to 9100, so StreamAll gives 9100 and
    // BufferedRing 9103.
    const char* const keys[] = {"StreamAll", "StreamLatest", "BufferedLinear", "BufferedRing"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(keys[i]);
        KDataExchangeMode missing;
        EXPECT_EQ(ReadBack(Without(Written("Mode", source), keys[i]), "Mode", missing), 1100);
        EXPECT_EQ(ErrorCodes()[1], 9100 + i);
    }
}

TEST(SettingsRecords, BoardSettingsSurviveDocumentsAndBodies)
{
    // EncoderResolution 70000 needs its 32 bits in both forms.
    Bytes body = Counting(38);
    // The four bytes from offset 30 are 0x00011170, low byte first, which is 65536 + 4464 = 70000.
    // Cut to 16 bits, only 4464 would remain.
    body[30] = 0x70;
    body[31] = 0x11;
    body[32] = 0x01;
    body[33] = 0x00;
    const auto board = DecodedFrom<KControllerInterfaceBoardSettings>(body);
    EXPECT_EQ(board->GetEncoderResolution(), 70000u);
    EXPECT_EQ(board->GetActivateInternalSampleEnableIn(), 0x1817);
    EXPECT_EQ(board->GetEncoderTimerLatchDelay(), 0x2625);

    int result = -1;
    const std::string document = Written("Board", *board, &result);
    ASSERT_EQ(result, 0);
    EXPECT_NE(document.find("<EncoderResolution>70000</EncoderResolution>"), std::string::npos);
    KControllerInterfaceBoardSettings read;
    ASSERT_EQ(ReadBack(document, "Board", read), 0);
    // Comparing the encoded body checks all 18 values at once: 17 of two bytes and the resolution
    // of four make the 38.
    EXPECT_EQ(Encode(read, result), body);

    const auto timing = DecodedFrom<KTimingBoardSettings>(Counting(24));
    KTimingBoardSettings timingRead;
    ASSERT_EQ(ReadBack(Written("Timing", *timing), "Timing", timingRead), 0);
    EXPECT_EQ(Encode(timingRead, result), Counting(24));

    // ActivateInternalSampleEnableIn alone sits at offset 22.
    Bytes activate(38, 0);
    activate[22] = 0x01;
    EXPECT_EQ(DecodedFrom<KControllerInterfaceBoardSettings>(activate)->GetActivateInternalSampleEnableIn(), 1);
}

TEST(SettingsRecords, BoardSettingsDocumentKeysAreNamedAndOrdered)
{
    // The file's order differs from the body's in two keys.
    const auto board = DecodedFrom<KControllerInterfaceBoardSettings>(Counting(38));
    const std::string document = Written("Board", *board);
    const char* const order[] = {"Mode", "UseSyncCycleClockIn", "InvertCycleClockIn", "InvertExposureClockIn",
                                 "UseExternalSampleIn", "UseSyncSampleIn", "InvertExternalSampleIn",
                                 "UseSyncSampleEnableIn", "InvertExternalSampleEnableIn", "UseExternalSampleEnableIn",
                                 "UseSoftwareEnabledSample", "ActivateInternalSampleEnableIn",
                                 "InvertSyncCycleClockOut", "InvertSyncEnabledSampleOut", "InvertSyncTriggerOut",
                                 "EncoderResolution", "EncoderLatchDelay", "EncoderTimerLatchDelay"};
    std::size_t at = 0;
    for (const char* key : order) {
        // Each search starts at the previous hit, so a key that stands too early in the document
        // is not found. The brackets keep a name from matching inside a longer one.
        const std::size_t found = document.find("<" + std::string(key) + ">", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    // 4625 is 0x1211 from offset 16 and 5139 is 0x1413 from offset 18. In the body the Use value
    // comes first, in the document the Invert value does, so these two lines show that the names
    // were not swapped along with the order.
    EXPECT_NE(document.find("<UseExternalSampleEnableIn>4625</UseExternalSampleEnableIn>"), std::string::npos);
    EXPECT_NE(document.find("<InvertExternalSampleEnableIn>5139</InvertExternalSampleEnableIn>"), std::string::npos);

    const auto timing = DecodedFrom<KTimingBoardSettings>(Counting(24));
    const std::string timingDocument = Written("Timing", *timing);
    EXPECT_NE(timingDocument.find("<MasterMode>513</MasterMode>"), std::string::npos);
    EXPECT_NE(timingDocument.find("<InvertSampleEnableOut>6167</InvertSampleEnableOut>"), std::string::npos);
}

TEST(SettingsRecords, MissingBoardKeysStopWithTheClassCode)
{
    const auto source = DecodedFrom<KControllerInterfaceBoardSettings>(Counting(38));
    KControllerInterfaceBoardSettings read;
    EXPECT_EQ(ReadBack(Without(Written("Board", *source), "EncoderLatchDelay"), "Board", read), 1100);
    // Position 1 holds 9000, whose text names the class and not the key. The sensor and exchange
    // mode settings differ in this: they have a code for each key.
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {1113, 9000, 1100}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1),
              "KControllerInterfaceSettings::ReadObject() error\n\t (KCONTROLLERINTERFACEBOARDSETTINGS_READOBJECT)");
    EXPECT_EQ(read.GetInvertSyncTriggerOut(), source->GetInvertSyncTriggerOut());
    EXPECT_EQ(read.GetEncoderResolution(), source->GetEncoderResolution());
    // The missing key and the one after it keep the zero of a new record, although
    // EncoderTimerLatchDelay is still in the document. The values read before the gap stay taken
    // over.
    EXPECT_EQ(read.GetEncoderLatchDelay(), 0);
    EXPECT_EQ(read.GetEncoderTimerLatchDelay(), 0);

    const auto timing = DecodedFrom<KTimingBoardSettings>(Counting(24));
    KTimingBoardSettings timingRead;
    EXPECT_EQ(ReadBack(Without(Written("Timing", *timing), "InvertTriggerOut"), "Timing", timingRead), 1100);
    EXPECT_EQ(ErrorCodes()[1], 9200);
    EXPECT_EQ(timingRead.GetInvertExternalSampleEnableIn(), timing->GetInvertExternalSampleEnableIn());
    EXPECT_EQ(timingRead.GetInvertSampleEnableOut(), 0);
}

TEST(SettingsRecords, BoardSettingsCloneOnlyFromTheirOwnClass)
{
    const auto board = DecodedFrom<KControllerInterfaceBoardSettings>(Counting(38));
    // Clone returns a new object that the caller owns. The dynamic_cast below must succeed first,
    // as the static_cast after it does no check of its own.
    const std::unique_ptr<KAnyObject> clone(board->Clone());
    ASSERT_NE(dynamic_cast<KControllerInterfaceBoardSettings*>(clone.get()), nullptr);
    int result = -1;
    EXPECT_EQ(Encode(static_cast<KMessage&>(*clone), result), Counting(38));

    const auto timing = DecodedFrom<KTimingBoardSettings>(Counting(24));
    KControllerInterfaceBoardSettings unchanged;
    // A source of another class is ignored without a copy of the values the two boards have in
    // common: the record still encodes to 38 zero bytes.
    unchanged.Copy(timing.get());
    EXPECT_EQ(Encode(unchanged, result), Bytes(38, 0));
    KTimingBoardSettings timingCopy;
    timingCopy.Copy(timing.get());
    EXPECT_EQ(Encode(timingCopy, result), Counting(24));
}

TEST(SettingsRecords, BoardSettingsPrintTheirLabelledValues)
{
    // Each value shows the offset it was read from: 513 is 0x0201 from offset 0, 1027 is 0x0403
    // from offset 2. The printed order is not the body's: useExternalSampleIn, 2569 from offset 8,
    // comes after 3083 and 4111 from offsets 10 and 14.
    EXPECT_EQ(Printed(*DecodedFrom<KTimingBoardSettings>(Counting(24))),
              "\n\nTiming Board settings \n"
              "  mastermode  = 513\n"
              "  triggermode = 1027\n"
              "  cycle_clock_IN \n"
              "    useSyncCycleClockIn = 1541\n"
              "    invertCycleClockIn = 2055\n"
              "  enabled_sample \n"
              "    useSyncExternalSampleIn = 3083\n"
              "    invertExternalSampleIn = 4111\n"
              "    useExternalSampleIn = 2569\n"
              "    useSyncExternalSampleEnableIn = 3597\n"
              "    invertExternalSampleEnableIn = 5139\n"
              "    useExternalSampleEnableIn = 4625\n"
              "  OUT \n"
              "    invertTriggerOut = 5653\n"
              "    invertSampleEnableOut = 6167\n"
              "\n");
    // The resolution is the one value of four bytes: 572596255 is 0x2221201F from offset 30. The
    // latch delay after it therefore starts at offset 34 with 0x2423, which is 9251.
    EXPECT_EQ(Printed(*DecodedFrom<KControllerInterfaceBoardSettings>(Counting(38))),
              "\n\nController Interface Board settings \n"
              "  mode = 513\n"
              "  cycle_clock_IN \n"
              "    useSyncCycleClockIn = 1027\n"
              "    invertCycleClockIn = 1541\n"
              "  exposure_clock_IN \n"
              "    invertExposureClockIn = 2055\n"
              "  enabled_sample \n"
              "    useExternalSampleIn = 2569\n"
              "    useSyncSampleIn = 3083\n"
              "    invertExternalSampleIn = 3597\n"
              "    useSyncSampleEnableIn = 4111\n"
              "    useExternalSampleEnableIn = 4625\n"
              "    invertExternalSampleEnableIn = 5139\n"
              "    useSoftwareEnabledSample = 5653\n"
              "    activateInternalSampleEnableIn = 6167\n"
              "  OUT \n"
              "    invertSyncCycleClockOut = 6681\n"
              "    invertSyncEnabledSampleOut = 7195\n"
              "    invertSyncTriggerOut = 7709\n"
              "  encoder \n"
              "    encoderResolution = 572596255\n"
              "    encoderLatchDelay = 9251\n"
              "    encoderTimerLatchDelay = 9765\n"
              "\n");
    // KControllerInterfaceSettings by itself prints nothing, not even a heading or a line end.
    EXPECT_EQ(Printed(KControllerInterfaceSettings()), "");
}
