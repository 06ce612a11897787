// The error-code export, read back independently: OpenSSL's Blowfish and pugixml for the
// archive, the literal lines for the HTML page.
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"

#include "framework/archive/blowfish_reference.h"
#include "framework/util/file_size_limit.h"
#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <dirent.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The page has to begin with exactly these bytes. An array rather than a pointer, so sizeof gives
// its length; the closing zero is counted too, hence the sizeof kPageHead - 1 in the comparisons.
const char kPageHead[] =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
    "<html>\n"
    "<head>\n"
    "<meta name=\"T850\" content=\"noindex\">\n"
    "<title>T850 Error Codes</title>\n"
    "</head>\n"
    "<body>\n"
    "<h1>Error codes</h1>\n"
    "<table>\n";

// A text with a line break and a tab, as most registered texts have.
const int kTestCode = 987654;
// The angle brackets and the ampersand tell the two exports apart: the archive must give them back
// unchanged after parsing, and the HTML page carries them raw.
const char kTestText[] = "KTest::Run() Error \n\t With <markup> & more. (KTEST_RUN)";

class ErrorExport : public ::testing::Test {
protected:
    // The map is shared by the whole process and keeps the first text of a code, so only the first
    // AddError takes effect and repeats for later tests are harmless. The root error 0 replaces
    // whatever an earlier test left, which gives each test a tree of one entry: last index 0, root
    // code 0.
    void SetUp() override
    {
        KErrorMap::GetInstance()->AddError(kTestCode, kTestText, 1);
        KErrorHandler::GetInstance()->SetRootError(0, "");
    }

    // Names that start with a dot are skipped, which leaves out the directory's own "." and ".."
    // entries. A directory that cannot be opened counts as 0 files.
    std::size_t FileCount() const
    {
        std::size_t count = 0;
        if (DIR* d = ::opendir(dir.Path().c_str())) {
            while (dirent* e = ::readdir(d))
                count += e->d_name[0] != '.';
            ::closedir(d);
        }
        return count;
    }

    TempDir dir;
};

// The export's container as (key, data) pairs in file order.
std::vector<std::pair<int, std::string>> ReadExport(const std::string& file)
{
    std::string plain;
    // The checks here are EXPECT and not ASSERT, because a fatal gtest assertion returns without a
    // value and so needs a void function.
    EXPECT_TRUE(ReferenceDecryptHex(ReadFileBytes(file), plain)) << "upper-case hex of whole blocks";
    pugi::xml_document doc;
    const auto parsed = doc.load_string(plain.c_str());
    EXPECT_TRUE(parsed) << parsed.description();
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "KArchiveXML");
    EXPECT_STREQ(root.attribute("version").value(), "2.0");
    EXPECT_EQ(std::distance(root.children().begin(), root.children().end()), 1);

    std::vector<std::pair<int, std::string>> entries;
    int i = 0;
    // Keys and data are siblings in turn: key0, data0, key1, data1. The body steps from the key to
    // its data and the loop header steps on to the next key, so i counts pairs, not elements.
    for (pugi::xml_node child = root.child("errorCodes").first_child(); child; child = child.next_sibling(), ++i) {
        EXPECT_EQ(std::string(child.name()), "key" + std::to_string(i));
        const int code = std::stoi(child.text().get());
        child = child.next_sibling();
        EXPECT_EQ(std::string(child.name()), "data" + std::to_string(i));
        entries.emplace_back(code, child.text().get());
    }
    return entries;
}

TEST_F(ErrorExport, ArchiveDecryptsToEveryCodeInAscendingOrder)
{
    const std::string file = dir / "SondrixErrorCodes.lmx";
    ASSERT_EQ(KErrorMap::GetInstance()->ExportErrorCodes(file), 0);

    const auto entries = ReadExport(file);
    const auto& texts = KErrorMap::GetInstance()->GetTexts();
    // Fatal, since front() below needs a filled vector; the code registered in SetUp means the map
    // itself is not empty.
    ASSERT_EQ(entries.size(), texts.size());
    const std::vector<std::pair<int, std::string>> registered(texts.begin(), texts.end());
    // Vectors compare position by position, so this fixes the order of the entries as well as
    // their content.
    EXPECT_EQ(entries, registered);
    EXPECT_EQ(entries.front(), std::make_pair(0, std::string("No Error (T850_SUCCESS)")));
    EXPECT_NE(std::find(entries.begin(), entries.end(), std::make_pair(kTestCode, std::string(kTestText))),
              entries.end());
}

TEST_F(ErrorExport, ArchiveReplacesTheFileWholeOrNotAtAll)
{
    // An earlier file that is no archive, or a plain one, is replaced rather than read.
    const std::string file = dir / "SondrixErrorCodes.lmx";
    for (const std::string& earlier : {std::string("not hex at all"), std::string("<KArchiveXML version=\"2.0\"/>")}) {
        dir.Write("SondrixErrorCodes.lmx", earlier);
        EXPECT_EQ(KErrorMap::GetInstance()->ExportErrorCodes(file), 0);
        EXPECT_EQ(ReadExport(file).size(), KErrorMap::GetInstance()->GetTexts().size());
    }

    dir.Write("SondrixErrorCodes.lmx", "earlier");
    {
        // The limit lives only in this block. The export must fail under it, and the earlier
        // content must still be there afterwards.
        FileSizeLimit limit(512);
        EXPECT_NE(KErrorMap::GetInstance()->ExportErrorCodes(file), 0);
    }
    EXPECT_EQ(ReadFileBytes(file), "earlier");
    EXPECT_EQ(FileCount(), 1u) << "no temporary file is left";
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 1134);

    // Neither a missing directory nor an empty name may add a file, so the count stays at the one
    // file from before.
    EXPECT_NE(KErrorMap::GetInstance()->ExportErrorCodes(dir / "missing/x.lmx"), 0);
    EXPECT_EQ(KErrorMap::GetInstance()->ExportErrorCodes(""), 1124);
    EXPECT_EQ(FileCount(), 1u);
}

TEST_F(ErrorExport, HtmlPageListsEveryCode)
{
    const std::string file = dir / "codes.html";
    ASSERT_TRUE(KErrorMap::GetInstance()->WriteHTML(file.c_str()));
    const std::string page = ReadFileBytes(file);

    ASSERT_EQ(page.compare(0, sizeof kPageHead - 1, kPageHead), 0);
    const std::string firstRows = " <tr>\n   <td> 0 </td>\n   <td> No Error (T850_SUCCESS) </td>\n </tr>\n"
                                  " <tr>\n   <td> 1 </td>\n   <td> Not (yet) Implemented (T850_NOT_IMPLEMENTED) </td>\n"
                                  " </tr>\n";
    EXPECT_EQ(page.compare(sizeof kPageHead - 1, firstRows.size(), firstRows), 0);
    const std::string testRow = " <tr>\n   <td> " + std::to_string(kTestCode) + " </td>\n   <td> " + kTestText +
                                " </td>\n </tr>\n";
    EXPECT_NE(page.find(testRow), std::string::npos) << "texts as registered, not escaped";
    // The closing tag and its line break are 9 characters. The fatal check of the page head above
    // ensures that the page is long enough for the subtraction.
    EXPECT_EQ(page.compare(page.size() - 9, 9, "</table>\n"), 0);

    // One row per code, in ascending order.
    std::vector<int> codes;
    // The searched text is 13 characters long, so at + 13 is where the number starts, and stoi
    // stops at the blank behind it.
    for (std::size_t at = page.find("<tr>\n   <td> "); at != std::string::npos; at = page.find("<tr>\n   <td> ", at + 1))
        codes.push_back(std::stoi(page.substr(at + 13)));
    std::vector<int> expected;
    for (const auto& entry : KErrorMap::GetInstance()->GetTexts())
        expected.push_back(entry.first);
    EXPECT_EQ(codes, expected);
}

TEST_F(ErrorExport, HtmlPageThatCannotBeWrittenLeavesNothing)
{
    EXPECT_FALSE(KErrorMap::GetInstance()->WriteHTML((dir / "missing/codes.html").c_str()));
    EXPECT_FALSE(KErrorMap::GetInstance()->WriteHTML(nullptr));
    EXPECT_FALSE(KErrorMap::GetInstance()->WriteHTML(""));
    EXPECT_EQ(FileCount(), 0u);

    const std::string file = dir.Write("codes.html", "earlier");
    {
        FileSizeLimit limit(256);
        EXPECT_FALSE(KErrorMap::GetInstance()->WriteHTML(file.c_str()));
    }
    EXPECT_EQ(ReadFileBytes(file), "earlier");
    EXPECT_EQ(FileCount(), 1u);
    // Unlike ExportErrorCodes, which leaves root code 1134 after a failed write, WriteHTML only
    // returns false: the tree still holds just the entry from SetUp.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetLastIndex(), 0) << "nothing reported";
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 0);
}

}
