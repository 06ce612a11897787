#include "launcher/app/KOrvaneAPILibrary.h"

#include <windows.h>

const char* const KOrvaneAPILibrary::kFileName = "OrvaneAPI.dll";

void* KOrvaneAPILibrary::Load(const std::string& path)
{
    // A full path is loaded from there alone; with the altered search path the library's own
    // imports are looked for beside it first, not beside whatever the working directory holds.
    return reinterpret_cast<void*>(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

void* KOrvaneAPILibrary::Resolve(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}
