#ifndef ERROR_TREE_TEXT_H
#define ERROR_TREE_TEXT_H

// The calling thread's error tree as the message of a failed check, so that a failure seen once
// can be understood from its log:
//     ASSERT_TRUE(server.IsOpen()) << ErrorTreeText();
// One line per entry, root first: its code and its text, the text's own line breaks and tabs
// shown as spaces.

#include "error/KErrorHandler.h"

#include <string>

inline std::string ErrorTreeText()
{
    const KErrorHandler* tree = KErrorHandler::GetInstance();
    if (tree->GetLastIndex() < 0)
        return "\nerror tree: empty";
    std::string text = "\nerror tree, root first:";
    for (int i = 0; i <= tree->GetLastIndex(); ++i) {
        std::string entry = tree->GetErrorTextAt(i);
        for (char& c : entry) {
            if (c == '\n' || c == '\t')
                c = ' ';
        }
        text += "\n  " + std::to_string(tree->GetErrorCodeAt(i)) + " " + entry;
    }
    return text;
}

#endif
