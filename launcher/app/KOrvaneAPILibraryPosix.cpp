#include "launcher/app/KOrvaneAPILibrary.h"

#include <dlfcn.h>

const char* const KOrvaneAPILibrary::kFileName = "libOrvaneAPI.so";

void* KOrvaneAPILibrary::Load(const std::string& path, std::string& why)
{
    // A path with a slash is loaded from there alone. Local binding: nothing of the library's
    // joins the program's global symbols.
    if (path.find('/') == std::string::npos) {
        why = "not a path";
        return nullptr;
    }
    void* const library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* const error = dlerror();
        why = error != nullptr ? error : "the system gave no reason";
        // The loader's text names the path first, which the caller names already.
        if (why.compare(0, path.size() + 2, path + ": ") == 0)
            why.erase(0, path.size() + 2);
    }
    return library;
}

void* KOrvaneAPILibrary::Resolve(void* library, const char* name)
{
    return dlsym(library, name);
}
