// Writes the list of every error code the client API's library registers, with its text, as a
// Markdown page: orvaneapi_error_list VERSION FILE. The build makes the list from the library's
// own registry, the package installs it, and a test compares the guide's copy
// (docs/api-errors.md) with it, so that the list a developer reads never drifts from the codes
// the library gives.

#include "error/KErrorMap.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

namespace {

// A registered text as one table cell: every run of line breaks, tabs and spaces one space,
// and the characters a Markdown table or page would take for its own written as entities.
std::string Cell(const std::string& text)
{
    std::string cell;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (!cell.empty())
            cell += ' ';
        for (const char c : word) {
            switch (c) {
            case '|':
                cell += "&#124;";
                break;
            case '<':
                cell += "&lt;";
                break;
            case '>':
                cell += "&gt;";
                break;
            case '&':
                cell += "&amp;";
                break;
            default:
                cell += c;
            }
        }
    }
    return cell;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: orvaneapi_error_list VERSION FILE" << std::endl;
        return 2;
    }
    KErrorMap* registry = KErrorMap::GetInstance();
    std::set<int> roots;
    for (int code = registry->GetFirstRootEntry(); code != 4; code = registry->GetNextRootEntry())
        roots.insert(code);

    std::ostringstream page;
    page << "# The client API's error codes\n\n"
         << "Every error code that OrvaneAPI " << argv[1] << " has a text for, with that text: the codes its\n"
         << "calls leave in the calling thread's error tree (`GetLastErrorCode` gives the root, the cause;\n"
         << "`GetLastErrorString` lists the tree's codes, the root last), and the codes of the measuring\n"
         << "driver's side that come back in its error replies. A code that is not listed shows\n"
         << "\"Undocumented error code\". A code is its class number times 100 plus a number of the class;\n"
         << "\"cause\" marks the codes that start a tree (root codes), the others are added by each caller\n"
         << "that passes a failure on. `${name}` stands for a value that the entry carries. See\n"
         << "[the client API's guide](api.md#errors-and-their-texts).\n\n"
         << "The build makes this list from the library's registry (`orvaneapi_error_list`, installed as\n"
         << "`share/doc/OrvaneAPI/api-errors.md`), and the test `orvaneapi_error_list` compares this page with it.\n\n"
         << "| code | cause | text |\n"
         << "|---:|---|---|\n";
    for (const auto& entry : registry->GetTexts())
        page << "| " << entry.first << " | " << (roots.count(entry.first) != 0 ? "cause" : "") << " | "
             << Cell(entry.second) << " |\n";

    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << page.str();
    file.close();
    if (!file) {
        std::cerr << "orvaneapi_error_list: cannot write " << argv[2] << std::endl;
        return 1;
    }
    return 0;
}
