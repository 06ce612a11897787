#ifndef ERROR_CODES_H
#define ERROR_CODES_H

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"

#include <set>
#include <utility>
#include <vector>

// The calling thread's error tree as its codes, root first.
inline std::vector<int> ErrorCodes()
{
    std::vector<int> codes;
    const KErrorHandler* tree = KErrorHandler::GetInstance();
    for (int i = 0; i <= tree->GetLastIndex(); ++i)
        codes.push_back(tree->GetErrorCodeAt(i));
    return codes;
}

// The root and the top code of the calling thread's error tree: what failed, and what gave up,
// where the layers between may change. (0, 0) for an empty tree.
inline std::pair<int, int> RootAndTop()
{
    const std::vector<int> codes = ErrorCodes();
    return codes.empty() ? std::make_pair(0, 0) : std::make_pair(codes.front(), codes.back());
}

inline void ClearErrors()
{
    KErrorHandler::GetInstance()->SetRootError(0, "");
}

// The codes the error map holds as root codes.
inline std::set<int> RegisteredRootCodes()
{
    std::set<int> codes;
    KErrorMap* map = KErrorMap::GetInstance();
    for (int code = map->GetFirstRootEntry(); code != 4; code = map->GetNextRootEntry())
        codes.insert(code);
    return codes;
}

#endif
