/*
 * Stores one text per error code and, in a separate ordered set, the codes that can be roots.
 * KErrorRegistrar objects fill it through AddError as they are constructed, as the table at the
 * end does. Lookups treat an empty text as a missing one. The root walk keeps its position in the
 * registry itself, so two interleaved walks would disturb each other.
 */
#include "error/KErrorMap.h"
#include "error/KErrorRegistrar.h"

KErrorMap* KErrorMap::GetInstance()
{
    static KErrorMap instance;
    return &instance;
}

int KErrorMap::AddError(int code, const std::string& text, int rootFlag)
{
    auto it = texts_.find(code);
    if (it != texts_.end() && !it->second.empty())
        return 0;
    texts_[code] = text;
    // Reached only when the text is entered, so a refused repeat cannot make its code a root.
    if (rootFlag)
        rootCodes_.insert(code);
    return 1;
}

const std::string& KErrorMap::GetText(int code) const
{
    auto it = texts_.find(code);
    if (it == texts_.end() || it->second.empty())
        return defaultText_;
    return it->second;
}

std::string KErrorMap::GetText(int code, int number) const
{
    std::string text = GetText(code);
    // Works on a copy, leaving the registered text intact; only the first "%d" is filled.
    const std::size_t pos = text.find("%d");
    if (pos != std::string::npos)
        text.replace(pos, 2, std::to_string(number));
    return text;
}

std::string KErrorMap::GetTextWithDetails(int code, const std::string& details) const
{
    return GetText(code) + "(" + details + ")";
}

int KErrorMap::HasText(int code) const
{
    auto it = texts_.find(code);
    return (it != texts_.end() && !it->second.empty()) ? 1 : 0;
}

int KErrorMap::GetFirstRootEntry()
{
    rootCursorStarted_ = true;
    rootCursor_ = rootCodes_.begin();
    return rootCursor_ == rootCodes_.end() ? 4 : *rootCursor_;
}

int KErrorMap::GetNextRootEntry()
{
    // Advancing an iterator at the end is undefined, so a finished walk keeps giving 4.
    if (!rootCursorStarted_ || rootCursor_ == rootCodes_.end())
        return 4;
    ++rootCursor_;
    return rootCursor_ == rootCodes_.end() ? 4 : *rootCursor_;
}

KErrorRegistrar::KErrorRegistrar(int code, const std::string& text, int rootFlag)
{
    KErrorMap::GetInstance()->AddError(code, text, rootFlag);
}

namespace {

// Code 4 is not flagged as a root, since the root walk returns 4 as its end mark.
const KErrorRegistrar kErrors[] = {
    {0, "No Error (T850_SUCCESS)", 1},
    {1, "Not (yet) Implemented (T850_NOT_IMPLEMENTED)", 1},
    {2, "KErrorHandler::SetError() Error \n\t Maximum Number of error messages exceeded. (ERRORTREE_MAX_REACHED)", 0},
    {4, "KErrorMap::GetFirstRootEntry() or KErrorMap::GetNextRootEntry() Error \n\t (Deprecated.) (ROOTERROR_MAX_REACHED)", 0},
};

}
