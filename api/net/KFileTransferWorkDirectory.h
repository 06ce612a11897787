#ifndef KFILETRANSFERWORKDIRECTORY_H
#define KFILETRANSFERWORKDIRECTORY_H

#include <string>

// The directory of the file-transfer work files: "image", where a received file waits before it
// is copied to its destination, and "dirresult.txt", a device's directory listing. Each transfer
// makes its own files there, named for these and made anew (util/KNewFile.h), and removes them
// when it ends: two transfers at once never write, show or remove each other's.
//
// The Windows build keeps them in "c:\ft". The Linux build keeps them in a directory of the
// user's own below /tmp, which nobody else can enter or change: a file there can be neither
// read nor replaced by another user.

constexpr const char* kFileTransferImageName = "image";
constexpr const char* kFileTransferListingName = "dirresult.txt";

// The platform's directory of the work files.
std::string KFileTransferWorkDirectory();

// Makes the directory when it is missing and checks that the work files may go there: on Linux
// a real directory, not a link, owned by this user, that nobody else can write to (one that
// others may read is narrowed to 0700); on Windows a directory. False when it is missing and
// cannot be made, or is not safe to use.
bool KFileTransferPrepareWorkDirectory(const std::string& directory);

#endif
