#ifndef ERROR_TREE_ON_FAILURE_H
#define ERROR_TREE_ON_FAILURE_H

// A test program that includes this prints, after every check that fails, the error tree of
// the thread that made the check, root first, each entry's code and text on a line: a failure
// seen once in a log then tells why the operation failed, not only that it did.

#include "error_tree_text.h"

#include <gtest/gtest.h>

#include <cstdio>

class ErrorTreeOnFailure : public testing::EmptyTestEventListener {
public:
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed())
            return;
        std::fprintf(stderr, "%s\n", ErrorTreeText().c_str());
    }

    static bool Install()
    {
        testing::UnitTest::GetInstance()->listeners().Append(new ErrorTreeOnFailure);
        return true;
    }
};

inline const bool kErrorTreeOnFailureInstalled = ErrorTreeOnFailure::Install();

#endif
