/*
 * Checks how an error tree becomes a message for the user. A table of rows, each a root code, a
 * second code and a text, is read from a file or filled from the registered texts. GetErrorMessage
 * picks a row by the codes in the tree, fills its placeholders from the texts of the entries and
 * adds the list of codes. The tests cover that choice, the replacement, the file format both ways
 * and the reading of the table on first use.
 */
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// The byte that stands for a line break within a text of the table file, where a real line break
// ends the row.
const std::string kA7(1, '\xA7');

using Entries = std::vector<std::pair<int, std::string>>;

// The first entry becomes the root and the rest cascades, in order. With no entries the tree stays
// empty.
void Fill(KErrorHandler& tree, const Entries& entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0)
            tree.SetRootError(entries[i].first, entries[i].second);
        else
            tree.SetError(entries[i].first, entries[i].second);
    }
}

}

TEST(UserMessage, RowSelection)
{
    struct Case {
        const char* name;
        std::string table;
        Entries tree;
        std::string message;
    };
    // Rows of the tree's root come first: the first whose second code is in the tree, else the
    // last one with 0 there. Only then do rows under root 0 get their turn, and if none applies
    // the message is the code list alone. With rows 1125;0;A and 1125;1101;B, a tree of 1125 and
    // 1101 gives B, while 1125 and 1102 gives A.
    const Case cases[] = {
        {"placeholder from the root's details",
         "1125;0;The settings file ${filepath} cannot be read.\n",
         {{1125, "KArchiveXML::Open() Error ($filepath=\"settings.lmx\")"}},
         "The settings file settings.lmx cannot be read.\nError Codes: 1125"},
        {"a row whose number the tree holds wins over the default",
         "1125;0;A\n1125;1101;B\n", {{1125, ""}, {1101, ""}}, "B\nError Codes: 1101:1125"},
        {"the number may be the root itself",
         "1125;7;X\n1125;1125;B\n", {{1125, ""}}, "B\nError Codes: 1125"},
        {"without it the default", "1125;0;A\n1125;1101;B\n", {{1125, ""}, {1102, ""}}, "A\nError Codes: 1102:1125"},
        {"the last default counts", "1125;0;A\n1125;0;C\n", {{1125, ""}}, "C\nError Codes: 1125"},
        {"the first applying row counts", "1125;1101;B\n1125;1102;E\n", {{1125, ""}, {1102, ""}, {1101, ""}},
         "B\nError Codes: 1101:1102:1125"},
        {"rows for any root", "0;2201;D\n", {{1900, ""}, {2201, ""}}, "D\nError Codes: 2201:1900"},
        {"rows of the root that do not apply and no default", "1125;1101;B\n0;1125;Z\n", {{1125, ""}},
         "Z\nError Codes: 1125"},
        {"a default wins over the rows for any root", "0;1125;Z\n1125;0;A\n", {{1125, ""}}, "A\nError Codes: 1125"},
        {"nothing applies", "1125;1101;B\n0;1101;Z\n", {{1900, ""}, {1125, ""}}, "Error Codes: 1125:1900"},
        {"an empty text is no row", "1125;0;\n", {{1125, ""}}, "Error Codes: 1125"},
        {"an empty table", "", {{1125, ""}}, "Error Codes: 1125"},
        {"a line break byte", "1125;0;one" + kA7 + "two\n", {{1125, ""}}, "one\ntwo\nError Codes: 1125"},
        {"unassigned placeholders stay", "1125;0;${nothing} ${} ${open\n", {{1125, "$other=\"x\""}},
         "${nothing} ${} ${open\nError Codes: 1125"},
        {"the applying entry's text first, then the root's",
         "1125;1101;${a} ${b}\n", {{1125, "$b=\"root b\" $a=\"root a\""}, {1101, "$a=\"from 1101\""}},
         "from 1101 root b\nError Codes: 1101:1125"},
        {"the default only from the root", "1125;0;${a}\n", {{1125, ""}, {1101, "$a=\"x\""}},
         "${a}\nError Codes: 1101:1125"},
        {"an empty tree", "0;1;R\n", {}, "Error Codes: "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        KErrorHandler tree;
        // Reading a table first also keeps GetErrorMessage from looking for one on its own.
        EXPECT_TRUE(tree.ReadErrorMapFile(dir.Write("ErrorMap.csv", c.table))) << c.name;
        Fill(tree, c.tree);
        EXPECT_EQ(tree.GetErrorMessage(-1), c.message) << c.name;
    }
}

TEST(UserMessage, ReplaceVariables)
{
    struct Case {
        const char* message;
        const char* source;
        const char* result;
    };
    // An assignment is $name="value" anywhere in the source. An empty value still counts, so ${e}
    // vanishes while ${f}, which has no assignment, stays as written.
    const Case cases[] = {
        {"open ${filepath} now", "x($filepath=\"a b.xml\")", "open a b.xml now"},
        {"${a}${a}", "$a=\"1\" $a=\"2\"", "11"},                  // the first assignment wins
        {"cost 5$", "", "cost 5"},                                  // a final dollar sign goes
        {"$$ and $x", "", "$ and $"},                               // "$$" is one, "$x" loses the x
        {"${e}|${f}|${g}", "$e=\"\" $g=\"q\"", "|${f}|q"},
        {"${n}", "$n=x\" $n=\"late\"", "late"},                     // no quote behind '='
        {"${n}", "$n=\"", "${n}"},                                  // nothing behind the quote
        {"${a b}", "$a b=\"spaced\"", "spaced"},
        {"${x}", "${x}=\"no\"", "${x}"},                            // a placeholder assigns nothing
        {"rest ${unclosed", "$unclosed=\"v\"", "rest ${unclosed"},
        {"no placeholders", "$a=\"1\"", "no placeholders"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KErrorHandler::ReplaceVariables(c.message, c.source), c.result) << c.message << " / " << c.source;
}

TEST(UserMessage, ReadingTheTableFile)
{
    TempDir dir;
    KErrorHandler tree;
    // Longer than the reader takes: the text of row 7 is cut to 4095 characters and the reading
    // ends there, so row 8 is not in the table.
    const std::string longText(5000, 'L');
    const std::string file = dir.Write("t.csv", "\n  5;0;text; with; semicolons\r\n"
                                                "6 ; 2 ;padded\n"
                                                "7;0;" + longText + "\n"
                                                "8;0;never read\n");
    EXPECT_TRUE(tree.ReadErrorMapFile(file));
    // Only the first two semicolons divide a row; later ones belong to the text. The empty first
    // line, the blanks around the numbers and the carriage return leave no trace.
    KErrorHandler::MessageTable expected {
        {5, {0, "text; with; semicolons"}}, {6, {2, "padded"}}, {7, {0, std::string(4095, 'L')}}};
    EXPECT_EQ(tree.GetMessageTable(), expected);

    // A line that does not start with a number ends the reading.
    EXPECT_TRUE(tree.ReadErrorMapFile(dir.Write("u.csv", "1;0;one\nbad;0;two\n3;0;three")));
    // Row 3 is missing although it is well formed, because it stands behind the bad line. The rows
    // of the earlier file are gone too: each reading starts with an empty table.
    EXPECT_EQ(tree.GetMessageTable(), (KErrorHandler::MessageTable {{1, {0, "one"}}}));

    // A table that cannot be read leaves an empty one; it is not read again on its own.
    EXPECT_FALSE(tree.ReadErrorMapFile(dir / "missing.csv"));
    EXPECT_TRUE(tree.GetMessageTable().empty());
    // The table counts as read even after a failure, which is what stops further attempts.
    EXPECT_TRUE(tree.IsMessageTableRead());
    EXPECT_FALSE(tree.ReadErrorMapFile(dir.Path()));
}

TEST(UserMessage, WritingTheDefaultTable)
{
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    // WriteErrorMapFile takes no path and writes ErrorMap.csv to the current directory, so the
    // test moves into its temporary one.
    std::filesystem::current_path(dir.Path());

    KErrorHandler tree;
    tree.FillDefaultMessageTable();
    // Filling the table from the registered texts does not count as reading it.
    EXPECT_FALSE(tree.IsMessageTableRead());
    const KErrorHandler::MessageTable& table = tree.GetMessageTable();
    KErrorMap* map = KErrorMap::GetInstance();
    std::size_t roots = 0;
    // 4 ends the iteration over the roots. Each root found here must have one row in the table,
    // while code 2, which is no root, has none.
    for (int code = map->GetFirstRootEntry(); code != 4; code = map->GetNextRootEntry())
        ++roots;
    EXPECT_EQ(table.size(), roots);
    ASSERT_EQ(table.count(0), 1u);
    EXPECT_EQ(table.find(0)->second, KErrorHandler::MessageRow(0, "No Error (T850_SUCCESS)"));
    EXPECT_EQ(table.count(2), 0u);
    for (const auto& row : table)
        EXPECT_EQ(row.second, KErrorHandler::MessageRow(0, map->GetText(row.first))) << row.first;

    // Texts with line breaks go out as the break byte and come back as line breaks.
    ASSERT_TRUE(tree.WriteErrorMapFile());
    // Read as text: each line ends as the platform ends a line of text.
    std::ifstream file(dir / "ErrorMap.csv");
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // first line of the file.
    EXPECT_EQ(written.rfind("0;0;No Error (T850_SUCCESS)\n", 0), 0u) << written.substr(0, 200);
    EXPECT_NE(written.find("1900;0;KFileHandler::CheckPermissions() Error " + kA7 + "\t Incorrect"), std::string::npos);
    KErrorHandler again;
    EXPECT_TRUE(again.ReadErrorMapFile(dir / "ErrorMap.csv"));
    // Equal tables show that the break bytes came back as line breaks and that no row was lost or
    // cut.
    EXPECT_EQ(again.GetMessageTable(), table);

    // The current directory belongs to the whole process, so tests that run later would otherwise
    // start in the temporary one.
    std::filesystem::current_path(before);
}

TEST(UserMessage, TheTableIsReadOnFirstUse)
{
    KErrorHandler tree;
    tree.SetRootError(1900, "");
    // Adding an error does not touch the table; the first GetErrorMessage does. It finds no file
    // here, so the message is only the code list, yet the table counts as read from then on.
    EXPECT_FALSE(tree.IsMessageTableRead());
    EXPECT_EQ(tree.GetErrorMessage(-1), "Error Codes: 1900");  // no table beside the test program
    EXPECT_TRUE(tree.IsMessageTableRead());
}
