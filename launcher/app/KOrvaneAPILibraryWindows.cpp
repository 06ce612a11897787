#include "launcher/app/KOrvaneAPILibrary.h"

#include "util/KFileSystem.h"

#include <windows.h>

const char* const KOrvaneAPILibrary::kFileName = "OrvaneAPI.dll";

void* KOrvaneAPILibrary::Load(const std::string& path, std::string& why)
{
    // A full path is loaded from there alone; with the altered search path the library's own
    // imports are looked for beside it first, not beside whatever the working directory holds.
    HMODULE const library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr)
        why = KFileSystem::ErrorText(static_cast<int>(GetLastError()));
    return reinterpret_cast<void*>(library);
}

void* KOrvaneAPILibrary::Resolve(void* library, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}
