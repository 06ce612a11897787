#ifndef ERROR_TABLE_H
#define ERROR_TABLE_H

#include "error/KErrorMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// One row of a class's registered error table.
struct ErrorTableEntry {
    int code;
    std::string text;  // empty: the code has no text
    bool root;
};

// Every code of the table has exactly its text (or none), and the registry's root codes
// between first and last are exactly the table's.
inline void ExpectErrorTable(const std::vector<ErrorTableEntry>& table, int first, int last)
{
    KErrorMap* map = KErrorMap::GetInstance();
    std::set<int> expectedRoots;
    for (const ErrorTableEntry& e : table) {
        if (e.text.empty())
            EXPECT_FALSE(map->HasText(e.code)) << e.code;
        else
            EXPECT_EQ(map->GetText(e.code), e.text) << e.code;
        if (e.root)
            expectedRoots.insert(e.code);
    }
    std::set<int> roots;
    for (int code = map->GetFirstRootEntry(); code != 4; code = map->GetNextRootEntry()) {
        if (code >= first && code <= last)
            roots.insert(code);
    }
    EXPECT_EQ(roots, expectedRoots);
}

#endif
