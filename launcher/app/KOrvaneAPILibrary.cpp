#include "launcher/app/KOrvaneAPILibrary.h"

#include "api/export/KOrvaneAPILaunchClient.h"
#include "util/KFileHandler.h"

#include <cstdint>

KOrvaneAPILaunchClient* KOrvaneAPILibrary::GetClient()
{
    static KOrvaneAPILaunchClient* const client = CreateClient(KFileHandler().GetExecutableDirectory());
    return client;
}

std::string KOrvaneAPILibrary::PathIn(const std::string& directory)
{
    KFileHandler files;
    if (directory.empty() || !files.IsAbsolutePath(directory))
        return std::string();
    return files.CombinePath(directory, kFileName);
}

KOrvaneAPILaunchClient* KOrvaneAPILibrary::CreateClient(const std::string& directory)
{
    const std::string path = PathIn(directory);
    if (path.empty())
        return nullptr;
    void* const library = Load(path);
    if (library == nullptr)
        return nullptr;
    // A function pointer from the lookup's object pointer, as the platforms' own calls give it.
    const auto create = reinterpret_cast<KOrvaneAPICreateLaunchClientFunction>(
        reinterpret_cast<uintptr_t>(Resolve(library, K_ORVANEAPI_LAUNCH_CLIENT_FUNCTION)));
    if (create == nullptr)
        return nullptr;
    try {
        return create();
    } catch (...) {
        return nullptr;
    }
}
