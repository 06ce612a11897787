// The error tree's string form and the user message table file, both from outside: a tree
// string crosses process boundaries, and the table is a file an installation may edit.
//
// The first byte chooses the line length of the code lists; the rest is the table file's
// text, then a NUL, then a tree string. A tree read from a string gives a string that reads
// back to the same tree.

#include "error/KErrorHandler.h"
#include "fuzz_support.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int lineLength = static_cast<int8_t>(data[0]);
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.find('\0');
    const std::string table = rest.substr(0, split);
    const std::string treeText = split == std::string::npos ? rest : rest.substr(split + 1);

    KErrorHandler tree;
    static const std::string path = fuzz::ScratchPath("fuzz_error_text.csv");
    fuzz::WriteFile(path, table);
    tree.ReadErrorMapFile(path);

    tree.SetRootError(1, "before");
    tree.SetErrorsFromString(treeText);
    const std::string text = tree.GetErrorString();
    KErrorHandler copy;
    copy.SetErrorsFromString(text);
    if (text.find(KErrorHandler::kSeparator) != std::string::npos)
        fuzz::Check(copy.GetErrorString() == text, "a tree string does not read back to the same tree");

    tree.GetErrorCodeList(lineLength);
    tree.GetErrorCodeListRootFirst();
    tree.GetErrorMessage(lineLength);
    KErrorHandler::ReplaceVariables(table, treeText);
    return 0;
}
