#ifndef KORVANEAPILIBRARY_H
#define KORVANEAPILIBRARY_H

#include <string>

class KOrvaneAPILaunchClient;

// The client API's library, bound at run time: the launcher runs without it and needs it only
// on its fallback road. The library is taken only from the launcher's own directory, by its
// full path, never from the working directory or a search path, so that no other file of the
// same name can be slipped under the launcher.
class KOrvaneAPILibrary {
public:
    // The file name of the library on this platform.
    static const char* const kFileName;

    // The client of the library beside the running program, made on the first call and kept,
    // reachable, until the process ends (it is never unloaded). Null when the program's
    // directory is unknown, the library is missing or is not the client API's, or the client
    // could not be made; why, as one line naming the library, into why when it is given.
    static KOrvaneAPILaunchClient* GetClient(std::string* why = nullptr);

    // The same from the library in the given directory, which must be an absolute path; a new
    // client on every call, also kept until the process ends.
    static KOrvaneAPILaunchClient* CreateClient(const std::string& directory, std::string* why = nullptr);

    // The full path of the library in the directory; empty for a directory that is not
    // absolute.
    static std::string PathIn(const std::string& directory);

private:
    // The platform's loading and lookup: a handle, or null with the system's reason in why;
    // the function, or null.
    static void* Load(const std::string& path, std::string& why);
    static void* Resolve(void* library, const char* name);
};

#endif
