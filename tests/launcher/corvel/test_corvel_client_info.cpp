// The client information record: its class, what it writes into an XML archive, what it
// reads back, and where a read or write stops.
#include "archive/KArchiveXML.h"
#include "framework/archive/archive_fixture.h"
#include "framework/error/error_table.h"
#include "launcher/corvel/KCorvelClientInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Compares two records value by value through their getters. The checks are EXPECT rather than
// ASSERT, so one run reports each value that differs instead of stopping at the first.
void ExpectSame(const KCorvelClientInfo& a, const KCorvelClientInfo& b)
{
    EXPECT_EQ(a.GetApplicationIdentifier(), b.GetApplicationIdentifier());
    EXPECT_EQ(a.GetApplicationDisplayName(), b.GetApplicationDisplayName());
    EXPECT_EQ(a.GetApplicationVersion(), b.GetApplicationVersion());
    EXPECT_EQ(a.GetApplicationIntent(), b.GetApplicationIntent());
    EXPECT_EQ(a.GetClientVersion(), b.GetClientVersion());
    EXPECT_EQ(a.GetClientIpAddress(), b.GetClientIpAddress());
}

// Builds the six elements in the order the record writes them. Identifier and intent come in as
// text, so a test can put in values that the record would not keep, such as an intent of "-1".
// ClientInfoWritten compares this text exactly, so element order and the \r\n line ends matter
// here.
std::string Elements(const std::string& identifier, const std::string& intent)
{
    return "<ApplicationIdentifier>" + identifier + "</ApplicationIdentifier>\r\n"
        + "<ApplicationDisplayName>Fernlift</ApplicationDisplayName>\r\n"
        + "<ApplicationVersion>2.0.30.1</ApplicationVersion>\r\n"
        + "<ApplicationIntent>" + intent + "</ApplicationIntent>\r\n"
        + "<ClientVersion>3.1.3</ClientVersion>\r\n"
        + "<ClientIpAddress>10.0.0.1</ClientIpAddress>\r\n";
}

}

TEST(CorvelClientInfo, Class)
{
    // The object comes back as a bare pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    const std::unique_ptr<KAnyObject> made(KAnyObject::CreateInstance(1341));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClassID(), 1341);
    EXPECT_STREQ(made->GetClassName(), "KCorvelClientInfo");
    EXPECT_EQ(KAnyObject::IsKindOf(1341, 10), 1);
    const auto* info = dynamic_cast<const KCorvelClientInfo*>(made.get());
    ASSERT_TRUE(info);
    // A record made by number holds "Undefined" for the display name and application version, but
    // empty texts for the client version and address.
    ExpectSame(*info, KCorvelClientInfo(0, "Undefined", "Undefined", 0, "", ""));
    const std::unique_ptr<KAnyObject> again(info->CreateObject());
    EXPECT_EQ(again->GetClassID(), 1341);

    // The value constructor keeps an intent that reading would not.
    EXPECT_EQ(KCorvelClientInfo(1, "a", "b", 9, "c", "d").GetApplicationIntent(), 9);
}

TEST_F(ArchiveFixture, ClientInfoWritten)
{
    // An empty text is written as a self-closed element and not left out, so a later read still
    // finds its key.
    KCorvelClientInfo defaults;
    ASSERT_EQ(defaults.WriteObject(&archive), 0);
    EXPECT_EQ(archive.GetContents(), Document("<ApplicationIdentifier>0</ApplicationIdentifier>\r\n"
                                              "<ApplicationDisplayName>Undefined</ApplicationDisplayName>\r\n"
                                              "<ApplicationVersion>Undefined</ApplicationVersion>\r\n"
                                              "<ApplicationIntent>0</ApplicationIntent>\r\n"
                                              "<ClientVersion/>\r\n"
                                              "<ClientIpAddress/>\r\n"));

    // The fixture's archive already holds the first record, so the second goes into an archive of
    // its own, opened for writing by the false.
    KArchiveXML fresh("", 0, false, "");
    ASSERT_EQ(fresh.SetContents("", false), 0);
    ASSERT_EQ(KCorvelClientInfo(-7, "Fernlift", "2.0.30.1", 3, "3.1.3", "10.0.0.1").WriteObject(&fresh), 0);
    EXPECT_EQ(fresh.GetContents(), Document(Elements("-7", "3")));
}

TEST_F(ArchiveFixture, ClientInfoReadBack)
{
    // Intents 0 to 4 are the ones that survive a read. Each round also changes the identifier and
    // name, for example 42 and "App <2> & co" for intent 2, and the markup characters in the name
    // must come back unchanged.
    for (int intent = 0; intent <= 4; ++intent) {
        KArchiveXML written("", 0, false, "");
        ASSERT_EQ(written.SetContents("", false), 0);
        const KCorvelClientInfo original(40 + intent, "App <" + std::to_string(intent) + "> & co", "1.2", intent,
                                         "3.1.3", "192.0.2.1");
        ASSERT_EQ(const_cast<KCorvelClientInfo&>(original).WriteObject(&written), 0);

        KArchiveXML read("", 0, false, "");
        // The true opens the archive for reading, on the text that the first archive produced.
        ASSERT_EQ(read.SetContents(written.GetContents(), true), 0);
        KCorvelClientInfo back;
        ClearErrors();
        ASSERT_EQ(back.ReadObject(&read), 0) << intent;
        ExpectSame(back, original);
    }
}

TEST_F(ArchiveFixture, ClientInfoIntentOutsideItsRangeReadsAsNone)
{
    // Here -1 and 5 lie just outside the two ends of the range 0 to 4, while 7 and the largest
    // 32-bit integer lie further out.
    for (const char* intent : {"7", "-1", "5", "2147483647"}) {
        Load(Elements("3", intent));
        KCorvelClientInfo info;
        ASSERT_EQ(info.ReadObject(&archive), 0) << intent;
        EXPECT_EQ(info.GetApplicationIntent(), 0) << intent;
        // The address is the last element, so finding it shows that the replaced intent did not
        // end the read early.
        EXPECT_EQ(info.GetClientIpAddress(), "10.0.0.1");
    }
}

TEST_F(ArchiveFixture, ClientInfoReadStopsAtTheMissingKey)
{
    // ApplicationVersion is left out between the display name and the intent. The elements after
    // it are present, so the defaults checked below can only mean that the read stopped.
    Load("<ApplicationIdentifier>5</ApplicationIdentifier>\r\n"
         "<ApplicationDisplayName>Fernlift</ApplicationDisplayName>\r\n"
         "<ApplicationIntent>2</ApplicationIntent>\r\n"
         "<ClientVersion>3.1.3</ClientVersion>\r\n"
         "<ClientIpAddress>10.0.0.1</ClientIpAddress>\r\n");
    KCorvelClientInfo info;
    EXPECT_EQ(info.ReadObject(&archive), 134100);
    const std::vector<int> tree = ErrorCodes();
    // The tree needs at least two codes: the cause from deeper down at the root, and the record's
    // own 134100 added last.
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(tree.back(), 134100);
    EXPECT_NE(tree.front(), 134100);
    // Read up to the missing key, nothing after it.
    EXPECT_EQ(info.GetApplicationIdentifier(), 5);
    EXPECT_EQ(info.GetApplicationDisplayName(), "Fernlift");
    // From the missing key on, each value is still what the default constructor set, although the
    // archive held an intent of 2.
    EXPECT_EQ(info.GetApplicationVersion(), "Undefined");
    EXPECT_EQ(info.GetApplicationIntent(), 0);
    EXPECT_EQ(info.GetClientVersion(), "");
    EXPECT_EQ(info.GetClientIpAddress(), "");
}

// A read-only archive refuses the first write.
TEST_F(ArchiveFixture, ClientInfoWriteStops)
{
    Load("");
    KCorvelClientInfo info;
    EXPECT_EQ(info.WriteObject(&archive), 134101);
    EXPECT_EQ(ErrorCodes().back(), 134101);
    // As with a read, the archive's own error stays in the tree and 134101 is added to it.
    EXPECT_GE(ErrorCodes().size(), 2u);
}

TEST(CorvelClientInfo, ErrorTable)
{
    // The range spans the class number times 100 up to 99 more, so the two entries are checked
    // against the class's whole block of codes.
    ExpectErrorTable(
        {
            {134100, "KCorvelClientInfo::ReadObject() Error  \n\t (KCORVELCLIENTINFO_READOBJECT)", false},
            {134101, "KCorvelClientInfo::WriteObject() Error  \n\t (KCORVELCLIENTINFO_WRITEOBJECT)", false},
        },
        134100, 134199);
}
