/*
 * Turns the client API's library into a client in steps that can each fail: the path, the loading,
 * the lookup of the factory function and the call of it. Each failure leaves through Failed with a
 * reason that fits its step. GetClient takes these steps once and keeps the outcome, while
 * CreateClient takes them on every call.
 */
#include "launcher/app/KOrvaneAPILibrary.h"

#include "api/export/KOrvaneAPILaunchClient.h"
#include "util/KFileHandler.h"

#include <cstdint>

namespace {

// The client, or null with the reason where the caller asks for it.
KOrvaneAPILaunchClient* Failed(std::string* why, const std::string& reason)
{
    if (why != nullptr)
        *why = reason;
    return nullptr;
}

}

KOrvaneAPILaunchClient* KOrvaneAPILibrary::GetClient(std::string* why)
{
    struct Made {
        KOrvaneAPILaunchClient* client = nullptr;
        std::string why;
    };
    // A local static is initialised once, even with several threads calling. A failure is kept
    // like a success: later calls get the same reason and do not try again.
    static const Made made = [] {
        Made result;
        result.client = CreateClient(KFileHandler().GetExecutableDirectory(), &result.why);
        return result;
    }();
    return made.client != nullptr ? made.client : Failed(why, made.why);
}

std::string KOrvaneAPILibrary::PathIn(const std::string& directory)
{
    KFileHandler files;
    // The empty path makes CreateClient refuse before anything is loaded.
    if (directory.empty() || !files.IsAbsolutePath(directory))
        return std::string();
    return files.CombinePath(directory, kFileName);
}

KOrvaneAPILaunchClient* KOrvaneAPILibrary::CreateClient(const std::string& directory, std::string* why)
{
    const std::string path = PathIn(directory);
    if (path.empty())
        return Failed(why, std::string("the program's own directory is not known, where ") + kFileName
                               + " would be (\"" + directory + "\")");
    std::string reason;
    void* const library = Load(path, reason);
    if (library == nullptr)
        return Failed(why, path + " cannot be loaded: " + reason);
    // A function pointer from the lookup's object pointer, as the platforms' own calls give it.
    const auto create = reinterpret_cast<KOrvaneAPICreateLaunchClientFunction>(
        reinterpret_cast<uintptr_t>(Resolve(library, K_ORVANEAPI_LAUNCH_CLIENT_FUNCTION)));
    if (create == nullptr)
        return Failed(why, path + " is not the client API's library: it has no " K_ORVANEAPI_LAUNCH_CLIENT_FUNCTION);
    // An exception from the factory stops here and counts the same as a null client.
    try {
        if (KOrvaneAPILaunchClient* const client = create())
            return client;
    } catch (...) {
    }
    return Failed(why, path + " could not make its client");
}
