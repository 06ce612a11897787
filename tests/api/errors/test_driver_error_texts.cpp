// The client API's error map knows the codes that only the measuring driver raises: the
// texts of its codecs, its matrix file archive, the text archive and six of the event log's.
#include "error/KErrorMap.h"
#include "framework/archive/error_codes.h"
#include "launcher/archive/KArchiveMErrors.h"
#include "launcher/archive/KCodecZLibErrors.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Texts are compared whole, spacing included: some have one blank before the line break and others
// two, so tidying a string on either side fails the test.
TEST(DriverErrorTexts, LookupsGiveTheDriversTexts)
{
    const KErrorMap* map = KErrorMap::GetInstance();
    struct Case {
        int code;
        const char* text;
    };
    // The last three rows expect the fallback that GetText gives for a code without a text of its
    // own. For 1000105 the next test confirms the gap through HasText.
    const Case cases[] = {
        {1000325,
         "KArchiveKMAT::ReadNextFltMatrix() Error \n\t Input stream is 0-pointer. Use SelectInputStream() first \n\t "
         "(KARCHIVEKMAT_READNEXTFLTMATRIX_NOINPUTSTREAM)"},
        {1000309,
         "KArchiveKMAT::ReadMatrix() Error  \n\t The dimensions of the matrix found in the archive don't match the ones "
         "given by the user \n\t (KARCHIVEKMAT_READARRAY_INVALIDSIZE)"},
        {1100100, "KCodecMulti::Encode() Error \n\t (KCODECMULTI_ENCODE)"},
        {1100301, "KCodecBlowFish::Decode() Error \n\t (KCODECBLOWFISH_DECODE)"},
        {KArchiveMError::kReadFirstFltMatrix, "KArchiveM::ReadFirstFltMatrix() Error  \n\t  (KARCHIVEM_READFIRSTFLTMATRIX)"},
        {KCodecZLibError::kDecodeData, "KCodecZLib::Decode() Error  \n\t Invalid source buffer \n\t (KCODECZLIB_DECODE_DATAERR)"},
        {120008, "KLogger::WriteBinary() Error  \n\t (KLOGGER_WRITEBINARY)"},
        {120010, "Undocumented error code"},
        {120011, "Undocumented error code"},
        {1000105, "Undocumented error code"},
    };
    // The code is streamed into each failure, since the loop goes on after a mismatch and the
    // texts alone may not tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(map->GetText(c.code), c.text) << c.code;
}

TEST(DriverErrorTexts, EveryTableIsWhole)
{
    const KErrorMap* map = KErrorMap::GetInstance();
    for (int code = 1000300; code <= 1000325; ++code)
        EXPECT_TRUE(map->HasText(code)) << code;
    // Checks both directions: at 1000105 the right side is false, so a text added there fails just
    // as a text lost at 1000104 would.
    for (int code = 1000100; code <= 1000133; ++code)
        EXPECT_EQ(map->HasText(code) != 0, code != 1000105) << code;
    for (int code = 1100200; code <= 1100207; ++code)
        EXPECT_TRUE(map->HasText(code)) << code;
    // Five of the event log's six texts; the sixth, 120008, stands apart from this run and is
    // looked up in the test above.
    for (int code = 120000; code <= 120004; ++code)
        EXPECT_TRUE(map->HasText(code)) << code;
}

TEST(DriverErrorTexts, RootCodesAreThoseOfTheDriversTables)
{
    const std::set<int> roots = RegisteredRootCodes();
    for (int code : {1100300, 1100301, 1000300, 1000325, 1000101, 1000133, 120000, 120004})
        EXPECT_EQ(roots.count(code), 1u) << code;
    for (int code = 1100200; code <= 1100207; ++code)
        EXPECT_EQ(roots.count(code), 1u) << code;
    // Having a text does not make a code a root: 1100100 and 120008 have theirs in the first test,
    // and 1000302 lies between the roots 1000300 and 1000325.
    for (int code : {1100100, 1100101, 1000302, 1000100, 120008, 120010})
        EXPECT_EQ(roots.count(code), 0u) << code;
}

}
