#include "launcher/app/KOrvaneAPILibrary.h"

#include <dlfcn.h>

const char* const KOrvaneAPILibrary::kFileName = "libOrvaneAPI.so";

void* KOrvaneAPILibrary::Load(const std::string& path)
{
    // A path with a slash is loaded from there alone. Local binding: nothing of the library's
    // joins the program's global symbols.
    return path.find('/') == std::string::npos ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* KOrvaneAPILibrary::Resolve(void* library, const char* name)
{
    return dlsym(library, name);
}
