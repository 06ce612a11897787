#ifndef SOCKET_TEST_SUPPORT_H
#define SOCKET_TEST_SUPPORT_H

#include "error/KErrorHandler.h"
#include "error_tree_text.h"
#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The calling thread's error tree as its codes, root first.
inline std::vector<int> TreeCodes()
{
    KErrorHandler* tree = KErrorHandler::GetInstance();
    std::vector<int> codes;
    for (int i = 0; i <= tree->GetLastIndex(); ++i)
        codes.push_back(tree->GetErrorCodeAt(i));
    return codes;
}

// Puts a single entry into the tree, so that a test can see whether an operation touched it.
inline void PlantSentinel()
{
    KErrorHandler::GetInstance()->SetRootError(77, "sentinel");
}

inline bool TreeIsSentinel()
{
    return TreeCodes() == std::vector<int> {77};
}

#endif
