#ifndef ERROR_CODES_H
#define ERROR_CODES_H

#include "error/KErrorHandler.h"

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

inline void ClearErrors()
{
    KErrorHandler::GetInstance()->SetRootError(0, "");
}

#endif
