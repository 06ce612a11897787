#ifndef KFILETRANSFERWORKDIRECTORY_H
#define KFILETRANSFERWORKDIRECTORY_H

#include <string>

// The directory of the file-transfer work files: "image", where a received file waits before it
// is copied to its destination, and "dirresult.txt", a device's directory listing. Each transfer
// makes its own files there, named for these and made anew (util/KNewFile.h), and removes them
// when it ends: two transfers at once never write, show or remove each other's.
//
// The Windows build keeps them in "c:\ft". The Linux build keeps them where nobody else can
// enter, make or change anything: "orvane-ft" in the user's runtime directory ($XDG_RUNTIME_DIR,
// when it is set and is the user's own, closed to others), or else a directory that the
// transfer makes for itself below /tmp under a name that holds its process and a random part.
// No name there can be taken first by another user: what stands in the way is stepped around,
// never a reason to fail. Either is held by a descriptor while it is used
// (KFileTransferDirectory.h). What a killed transfer left of a directory of its own is removed by
// a later transfer (KFileTransferRemoveLeftoverOwnDirectories).

constexpr const char* kFileTransferImageName = "image";
constexpr const char* kFileTransferListingName = "dirresult.txt";

// The directory that the user's transfers share: on Linux "orvane-ft" in the runtime directory,
// empty when there is no runtime directory that is the user's own and closed to others; on
// Windows "c:\ft".
std::string KFileTransferWorkDirectory();

// A new directory for one transfer's work files alone, when the shared one cannot be used: on
// Linux made below /tmp as "orvane-ft-UID.PID.XXXXXX" (the user, the process, six random
// characters), for the user alone (0700); empty when none can be made, and always on Windows.
// KFileTransferDirectory::MakeOwn holds and locks it.
std::string KFileTransferMakeOwnWorkDirectory();

// Removes what transfers killed before their end left of their directories of their own below
// /tmp: in each directory of this user's, a real one (a link at such a name is never followed),
// closed to others, whose process no longer runs, in which nothing was made or removed for ten
// minutes and that no process holds locked, the work files that no running process wrote for
// ten minutes (util/KNewFile.h), and then the directory when nothing else is in it. A directory
// in use is locked by the transfer that holds it (KFileTransferDirectory::MakeOwn): its lock is
// seen by every process of the user's, where its process may not be (one in another process
// namespace sharing /tmp). Only names are read, and no more than KNewFile::kSweepNames of the
// user's form are looked at, chosen anew at each sweep (KNewFile::NamesToSweep): what others put
// there costs it the reading of their names, and keeps no leftover from being swept in the end.
// Nothing on Windows.
void KFileTransferRemoveLeftoverOwnDirectories();

#endif
