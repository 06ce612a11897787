// Values as text-archive statements: every kind written byte for byte and read back, the
// reader's rules for points and frames, and copies between kinds.
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "framework/archive/error_codes.h"
#include "framework/error/error_table.h"
#include "value_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>

namespace {

// A failed write is reported here and the text is returned anyway, so callers compare whatever was
// written.
std::string Written(const KValue& v)
{
    std::ostringstream out;
    EXPECT_EQ(v.WriteOn(out), 0);
    return out.str();
}

// Takes ownership of the pointer, so callers pass a fresh object straight from new.
std::unique_ptr<KValue> WithStatus(KValue* v, int32_t status, int32_t timestamp)
{
    v->SetStatus(status);
    v->SetTimestamp(timestamp);
    return std::unique_ptr<KValue>(v);
}

const double kInf = std::numeric_limits<double>::infinity();

// A 4 x 4 statement of the rows given, each "a b c d".
std::string Matrix4(const char* r0, const char* r1, const char* r2, const char* r3)
{
    // Everything sits on one line, yet a bracketed value needs a line end after it. The reader
    // supplies that itself by breaking the line before "quality". There is no status statement, so
    // the status reads as 0.
    return std::string("value = [ ") + r0 + " ; " + r1 + " ; " + r2 + " ; " + r3 + " ]; quality = 1;";
}

}

TEST(ValueText, WrittenByteForByte)
{
    // Numbers have four decimals and the timestamp is right-aligned in ten columns. Time bytes are
    // written as signed numbers, so 0xC8 appears as -56 and 0xFF as -1.
    const char* const expected[] = {
        "value = 1.5000;\nquality = 0.2500;\nstatus = 7;\ntimestamp =          9;\n",
        "value = [ \n1.0000 ;\n2.0000 ;\n3.0000 ;\n1.0000 ;\n];\nquality = 0.5000;\nstatus = 8;\n"
        "timestamp =         10;\n",
        "value = [ \n0.0000 -1.0000 0.0000 2.0000 ;\n1.0000 0.0000 0.0000 3.0000 ;\n0.0000 0.0000 1.0000 6.0000 ;\n"
        "0.0000 0.0000 0.0000 1.0000 ;\n];\nquality = 0.1250;\nstatus = 9;\ntimestamp =         11;\n",
        "value = [ \n1\n2\n3\n4\n5\n6\n7\n-56\n]';\nquality = [ \n9\n0\n0\n0\n0\n0\n0\n-1\n]';\nstatus = 10;\n"
        "timestamp =         12;\n",
        "value = 12.5000;\nquality = 0.7500;\nminIntensity = 3;\nmaxIntensity = 65535;\nstatus = 11;\n"
        "timestamp =         13;\n",
    };
    // Texts and values are paired by position: 1D, 3D, 6D, time, centroid. A kind added to the
    // helper needs its text at the same place in the array above.
    const auto values = OneOfEachKind();
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(Written(*values[i]), expected[i]) << values[i]->GetType();

    // The sign in "-nan" comes from the default number being a NaN with its sign bit set.
    EXPECT_EQ(Written(KValue1D()), "value = -nan;\nquality = inf;\nstatus = 32767;\ntimestamp =         -1;\n");
    // Appended to what the stream holds.
    std::ostringstream out("// values\n", std::ios::ate);
    // The stream was opened at its end. Without that mode the write would start at the beginning
    // and overwrite the comment line.
    EXPECT_EQ(KValue1D(1, 2).WriteOn(out), 0);
    EXPECT_EQ(out.str(), "// values\nvalue = 1.0000;\nquality = 2.0000;\nstatus = 32767;\ntimestamp =         -1;\n");
}

// What a value writes, it reads back, with the time stamp given instead of the one written.
TEST(ValueText, ReadBackWhatWasWritten)
{
    // The round trip can be exact only because the sample numbers fit the four decimals written,
    // such as 0.1250. A sample with more digits would come back changed.
    for (const auto& original : OneOfEachKind()) {
        // The text is not const because reading edits it.
        std::string text = Written(*original);
        auto read = CreateValue(original->GetType());
        ClearErrors();
        ASSERT_EQ(read->ReadFrom(text, 99), 0) << text;
        // A read without any report shows as the single code 0, not as an empty list.
        EXPECT_EQ(ErrorCodes(), std::vector<int>{0}) << text;
        auto expected = original->Clone();
        // The written statement holds the original's own timestamp, so 99 can only come from the
        // argument.
        expected->SetTimestamp(99);
        if (original->GetType() == KValue::k6D) {
            // The block was made the nearest rotation again, exact to rounding.
            EXPECT_TRUE(dynamic_cast<const KValue6D&>(*read).GetFrame().IsEqual(TurnedFrame(), 1e-12));
            EXPECT_EQ(read->GetQuality(), original->GetQuality());
            EXPECT_EQ(read->GetStatus(), original->GetStatus());
            EXPECT_EQ(read->GetTimestamp(), 99);
        } else {
            EXPECT_EQ(Fields(*read), Fields(*expected)) << text;
        }
    }
}

TEST(ValueText, Reading)
{
    // The last code of a failing tree is the result itself. A tree may also hold codes when the
    // read succeeds: a missing status statement gives result 0 but leaves 1000107 and 1000108
    // behind.
    struct Case {
        const char* what;
        int type;
        std::string text;
        int result;
        std::function<std::unique_ptr<KValue>()> expected;  // null: the value is unchanged
        std::vector<int> tree;                               // empty: not checked
    };
    // Each case is read with timestamp 5, which is why the expected values carry 5. For frames, a
    // wrong shape gives 107801 and a matrix of the right shape that is no frame gives 107802. A
    // determinant of 0.85 is 0.15 away from 1 and so beyond the 0.1 allowed; the reflection has
    // determinant -1.
    const Case cases[] = {
        {"three statements on one line", KValue::k1D, "value = 1.5; quality = 0.25; status = 7;", 0,
         [] { return WithStatus(new KValue1D(1.5, 0.25), 7, 5); }, {0}},
        {"no status reads as 0", KValue::k1D, "value = 2;\nquality = 1;\n", 0,
         [] { return WithStatus(new KValue1D(2, 1), 0, 5); }, {1000107, 1000108}},
        {"a timestamp statement is ignored", KValue::k1D, "timestamp = 77;\nvalue = 2;\nquality = 1;\nstatus = 3;", 0,
         [] { return WithStatus(new KValue1D(2, 1), 3, 5); }, {0}},
        {"comments and blank lines", KValue::k1D, "// a value\n\n  value = -4.5; /* q */ quality = 0;\n", 0,
         [] { return WithStatus(new KValue1D(-4.5, 0), 0, 5); }, {}},
        {"no value", KValue::k1D, "quality = 1;", 107600, nullptr, {1000107, 1000108, 107600}},
        {"no quality", KValue::k1D, "value = 1;", 107600, nullptr, {1000107, 1000108, 107600}},
        {"a quoted value", KValue::k1D, "value = 'one'; quality = 1;", 107600, nullptr, {1000109, 107600}},

        {"point from three rows", KValue::k3D, "value = [1; 2; 3]; quality = 0.5;", 0,
         [] { return WithStatus(new KValue3D(Vector(1, 2, 3, 1), 0.5), 0, 5); }, {}},
        {"2 4 6 2 is the point 1 2 3", KValue::k3D, "value = [2; 4; 6; 2]; quality = 0.5; status = 1;", 0,
         [] { return WithStatus(new KValue3D(Vector(1, 2, 3, 1), 0.5), 1, 5); }, {0}},
        {"2 4 6 0 is a direction", KValue::k3D, "value = [2; 4; 6; 0]; quality = 0.5; status = 1;", 0,
         [] { return WithStatus(new KValue3D(Vector(2, 4, 6, 0), 0.5), 1, 5); }, {0}},
        {"a transposed row", KValue::k3D, "value = [1 2 3]'; quality = 0.5; status = 1;", 0,
         [] { return WithStatus(new KValue3D(Vector(1, 2, 3, 1), 0.5), 1, 5); }, {0}},
        {"1 x 3", KValue::k3D, "value = [1 2 3]; quality = 0.5;", 107701, nullptr, {107701}},
        {"5 x 1", KValue::k3D, "value = [1; 2; 3; 4; 5]; quality = 0.5;", 107701, nullptr, {107701}},
        {"a plain number is 1 x 1", KValue::k3D, "value = 2.5; quality = 0.5;", 107701, nullptr, {107701}},
        {"an empty matrix", KValue::k3D, "value = [ ]; quality = 0.5;", 107701, nullptr, {107701}},
        {"point without quality", KValue::k3D, "value = [1; 2; 3];\n", 107700, nullptr, {1000107, 1000108, 107700}},

        {"frame of 3 x 4", KValue::k6D, "value = [1 0 0 0; 0 1 0 0; 0 0 1 0]; quality = 1;", 107801, nullptr,
         {107801}},
        {"frame of 4 x 3", KValue::k6D, "value = [1 0 0; 0 1 0; 0 0 1; 0 0 0]; quality = 1;", 107801, nullptr,
         {107801}},
        {"last row 0 0 0 5", KValue::k6D, Matrix4("1 0 0 2", "0 1 0 3", "0 0 1 6", "0 0 0 5"), 0,
         [] {
             // A new frame is the identity, so only the translation and the corner need setting.
             // The corner 5 is kept as read, whereas the fourth coordinate of a point is divided
             // out, turning 2 4 6 2 into 1 2 3.
             Frame f;
             f(0, 3) = 2;
             f(1, 3) = 3;
             f(2, 3) = 6;
             f(3, 3) = 5;
             return WithStatus(new KValue6D(f, 1), 0, 5);
         },
         {}},
        {"last row 0 0.5 0 1", KValue::k6D, Matrix4("1 0 0 0", "0 1 0 0", "0 0 1 0", "0 0.5 0 1"), 107802, nullptr,
         {107802}},
        {"determinant 0.85", KValue::k6D, Matrix4("1 0 0 0", "0 1 0 0", "0 0 0.85 0", "0 0 0 1"), 107802, nullptr,
         {107802}},
        {"a reflection", KValue::k6D, Matrix4("1 0 0 0", "0 1 0 0", "0 0 -1 0", "0 0 0 1"), 107802, nullptr,
         {107802}},
        // The archive needs a line end after the "]" of a bracketed value.
        {"a point at the very end", KValue::k3D, "quality = 1; value = [1; 2; 3];", 107700, nullptr,
         {1000128, 1000104, 1000108, 107700}},
        {"frame without value", KValue::k6D, "quality = 1;", 107800, nullptr, {1000107, 1000108, 107800}},

        {"centroid", KValue::kCentroid,
         "value = 3.25; quality = 0.5; minIntensity = 10; maxIntensity = 4000; status = 2;", 0,
         [] { return WithStatus(new KValueCentroid(3.25, 0.5, 10, 4000), 2, 5); }, {0}},
        {"centroid without intensities", KValue::kCentroid, "value = 3.25; quality = 0.5;", 0,
         [] { return WithStatus(new KValueCentroid(3.25, 0.5, 0, 0), 0, 5); }, {}},
        {"centroid without value", KValue::kCentroid, "quality = 0.5;", 107400, nullptr, {1000107, 1000108, 107400}},

        {"time", KValue::kTime, "value = [1 2 3 4 5 6 7 -1]; quality = [0 0 0 0 0 0 0 9]; status = 4;", 0,
         [] { return WithStatus(new KValueTime({1, 2, 3, 4, 5, 6, 7, 255}, {0, 0, 0, 0, 0, 0, 0, 9}), 4, 5); },
         {0}},
        {"time of 7 bytes", KValue::kTime, "value = [1 2 3 4 5 6 7]; quality = [0 0 0 0 0 0 0 9];", 107400,
         nullptr, {}},
        {"time without quality", KValue::kTime, "value = [1 2 3 4 5 6 7 8];\n", 107400, nullptr,
         {1000107, 1000113, 107400}},
    };
    for (const Case& c : cases) {
        auto value = CreateValue(c.type);
        // -5 is neither the default status nor one that any case expects. A successful read
        // without a status must replace it with 0, and a refused read must leave it in place.
        value->SetStatus(-5);
        const std::string before = Fields(*value);
        // The table is const and reading changes the text, so each case works on a copy.
        std::string text = c.text;
        ClearErrors();
        EXPECT_EQ(value->ReadFrom(text, 5), c.result) << c.what;
        // On failure the whole value is compared with its earlier state, so a read that stored
        // some fields before it was refused would be caught.
        EXPECT_EQ(Fields(*value), c.expected ? Fields(*c.expected()) : before) << c.what;
        if (!c.tree.empty()) {
            EXPECT_EQ(ErrorCodes(), c.tree) << c.what;
        }
        if (c.result != 0) {
            // This also covers the failing cases whose full tree is not listed.
            EXPECT_EQ(ErrorCodes().back(), c.result) << c.what;
        }
    }
}

// The reader changes the caller's text: a line break before the first occurrence of each
// key it reads.
TEST(ValueText, KeysBeginLines)
{
    std::string text = "value = 1.5; quality = 0.25; status = 7;";
    KValue1D v;
    ASSERT_EQ(v.ReadFrom(text, 0), 0);
    // The break goes in even when the key already starts the text. The blank that stood before a
    // key stays at the end of the previous line.
    EXPECT_EQ(text, "\nvalue = 1.5; \nquality = 0.25; \nstatus = 7;");

    // The centroid adds its two intensity keys to the ones that get a line break.
    std::string centroid = "value = 1; quality = 2; minIntensity = 3; maxIntensity = 4; status = 5;";
    KValueCentroid c;
    ASSERT_EQ(c.ReadFrom(centroid, 0), 0);
    EXPECT_EQ(centroid, "\nvalue = 1; \nquality = 2; \nminIntensity = 3; \nmaxIntensity = 4; \nstatus = 5;");
    EXPECT_EQ(Fields(c), Fields(*WithStatus(new KValueCentroid(1, 2, 3, 4), 5, 0)));
}

// A block near a rotation is made one; the check allows determinants within 0.1 of 1.
TEST(ValueText, FrameMadeRotation)
{
    // Only the last diagonal element differs from the identity, so the scale is also the
    // determinant: 0.95 and 1.05 are both 0.05 away from 1.
    for (const char* scale : {"0.95", "1.05"}) {
        // The temporary string behind c_str() lives until the end of this statement, and Matrix4
        // copies the characters into its result, so no pointer outlives its text.
        std::string text = Matrix4("1 0 0 4", "0 1 0 5", (std::string("0 0 ") + scale + " 6").c_str(), "0 0 0 1");
        KValue6D v;
        ClearErrors();
        ASSERT_EQ(v.ReadFrom(text, 0), 0) << scale;
        // The nearest rotation to the scaled block is the identity, so nothing but the translation
        // is set here.
        Frame expected;
        expected(0, 3) = 4;
        expected(1, 3) = 5;
        expected(2, 3) = 6;
        EXPECT_TRUE(v.GetFrame().IsEqual(expected, 1e-9)) << scale;
        // The length is compared exactly, because making the block a rotation must not touch the
        // translation.
        EXPECT_EQ(v.GetValue(), std::sqrt(16.0 + 25.0 + 36.0));
    }
}

TEST(ValueText, NumbersOfTheKinds)
{
    EXPECT_EQ(KValue3D(Vector(3, 4, 0, 1), 0.5).GetValue(), 5.0);
    // The fourth coordinate does not count towards the length: 3, 4, 0 gives 5 for a direction as
    // well as for a point.
    EXPECT_EQ(KValue3D(Vector(3, 4, 0, 0), 0.5).GetValue(), 5.0);
    EXPECT_EQ(KValue3D(Vector(3, 4, 0, 1), 0.5).GetQuality(), 0.5);
    EXPECT_EQ(KValue6D(TurnedFrame(), 2).GetValue(), 7.0);
    EXPECT_EQ(KValue6D(TurnedFrame(), 2).GetQuality(), 2.0);
    // A time value has no number of its own; value and quality are 0 whatever its bytes hold.
    EXPECT_EQ(KValueTime({1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}).GetValue(), 0.0);
    EXPECT_EQ(KValueTime({1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}).GetQuality(), 0.0);
    EXPECT_EQ(KValueCentroid(2.5, 0.5, 1, 2).GetValue(), 2.5);
    EXPECT_EQ(KValue1D().GetQuality(), kInf);
}

TEST(ValueText, CloneCopiesEveryField)
{
    for (const auto& v : OneOfEachKind()) {
        const auto copy = v->Clone();
        // Equal fields alone would not tell a copy from the same object, so the addresses are
        // compared too.
        EXPECT_NE(copy.get(), v.get());
        EXPECT_EQ(copy->GetType(), v->GetType());
        EXPECT_EQ(Fields(*copy), Fields(*v));
    }
}

// Only a value of the receiver's own kind is copied in; every other pair is refused with
// the receiver's code and leaves it as it was.
TEST(ValueText, AssignFromEveryPair)
{
    // The codes do not run in the order of the type numbers: time is type 4 with 107504, and
    // centroid is type 5 with 107503. The code therefore cannot be computed from the type.
    const std::map<int, int> refusal = {{KValue::k1D, 107500}, {KValue::k3D, 107501}, {KValue::k6D, 107502},
                                        {KValue::kCentroid, 107503}, {KValue::kTime, 107504}};
    const auto sources = OneOfEachKind();
    for (int type = 1; type <= 5; ++type) {
        for (const auto& source : sources) {
            // Each pair gets a fresh target, so an earlier successful copy cannot hide a later
            // change.
            auto target = CreateValue(type);
            const std::string before = Fields(*target);
            ClearErrors();
            const int result = target->AssignFrom(*source);
            if (source->GetType() == type) {
                EXPECT_EQ(result, 0);
                EXPECT_EQ(Fields(*target), Fields(*source));
            } else {
                const int code = refusal.at(type);
                EXPECT_EQ(result, code) << type << " from " << source->GetType();
                // The refusal must be the only code reported, with nothing nested beneath it.
                EXPECT_EQ(ErrorCodes(), std::vector<int>{code});
                EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), KErrorMap::GetInstance()->GetText(code));
                EXPECT_EQ(Fields(*target), before);
            }
        }
    }
}

TEST(ValueText, ErrorTable)
{
    // Three read and write groups pair a general code with more specific ones, as 107700 does with
    // 107701 for a bad shape. The refusal texts say AssignTo, although the tests above get these
    // codes from AssignFrom.
    ExpectErrorTable(
        {
            {107400, "", false},
            {107401, "", false},
            {107500, "KValue::AssignTo() Error \n\t Could not convert to 1D value. "
                     "(KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_1D)",
             true},
            {107501, "KValue::AssignTo() Error \n\t Could not convert to 3D value. "
                     "(KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_3D)",
             true},
            {107502, "KValue::AssignTo() Error \n\t Could not convert to 6D value. "
                     "(KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_6D)",
             true},
            {107503, "KValue::AssignTo() Error \n\t Could not convert to centroid value. "
                     "(KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_CENTROID)",
             true},
            {107504, "KValue::AssignTo() Error \n\t Could not convert to time value. "
                     "(KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_TIME)",
             true},
            {107600, "KValue1D::ReadFrom() Error  \n\t (KCOREVALUE1D_READFROM)", false},
            {107601, "KValue1D::WriteOn() Error  \n\t (KCOREVALUE1D_WRITEON)", false},
            {107700, "KValue3D::ReadFrom() Error  \n\t (KCOREVALUE3D_READFROM)", false},
            {107701, "KValue3D::ReadFrom() Error  \n\t Matrix dimensions are invalid. (KCOREVALUE3D_READFROM_BADDIMENSION)",
             true},
            {107702, "KValue3D::WriteOn() Error  \n\t (KCOREVALUE3D_WRITEON)", false},
            {107800, "KValue6D::ReadFrom() Error  \n\t (KCOREVALUE6D_READFROM)", false},
            {107801, "KValue6D::ReadFrom() Error  \n\t Matrix dimensions are invalid. (KCOREVALUE6D_READFROM_BADDIMENSION)",
             true},
            {107802, "KValue6D::ReadFrom() Error  \n\t Matrix is not a frame. (KCOREVALUE6D_READFROM_NOTFRAME)", true},
            {107803, "KValue6D::WriteOn() Error  \n\t (KCOREVALUE6D_WRITEON)", false},
        },
        107400, 107899);
    // A code listed with an empty text gives this stock sentence when looked up, not an empty
    // string.
    EXPECT_EQ(KErrorMap::GetInstance()->GetText(107401), "Undocumented error code");
}
