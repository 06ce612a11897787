#ifndef TESTS_OTHER_USER_H
#define TESTS_OTHER_USER_H

// What tests of another local user's doings need, as root: user ids other than root for child
// processes to become (no account is needed for a user id), and a file system of a child's own.

#include <cerrno>
#include <grp.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/types.h>
#include <unistd.h>

namespace otheruser {

// The user whose files are at stake, and the one who attacks them.
const uid_t kUser = 4241;
const uid_t kOther = 4242;

// Makes the process the user, with the group of the same number and, when given, one more group
// (another user's group it shares), for good; false when it cannot.
inline bool Become(uid_t user, gid_t alsoIn = static_cast<gid_t>(-1))
{
    const bool groups = alsoIn == static_cast<gid_t>(-1) ? setgroups(0, nullptr) == 0 : setgroups(1, &alsoIn) == 0;
    return groups && setresgid(user, user, user) == 0 && setresuid(user, user, user) == 0;
}

// Makes the calling process's mounts its own (a child's, as root) and mounts a new tmpfs with
// the options on the directory: nothing outside the process and its children sees it. False
// when it cannot.
inline bool MountPrivateTmpfs(const std::string& directory, const char* options = "mode=0755")
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && mount("tmpfs", directory.c_str(), "tmpfs", 0, options) == 0;
}

}

#endif
