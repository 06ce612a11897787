/*
 * Feeds a replacement's bytes to the new file beside the path, from memory, an open file or a
 * named one. Begin must succeed before the writes and Commit follows them; Replace runs that order
 * in one call.
 */
#include "util/KFileReplacement.h"

#include <fstream>
#include <vector>

KFileReplacement::KFileReplacement(const std::string& path) : path_(path), newFile_(path)
{
}

KFileReplacement::KFileReplacement(const std::string& path, intptr_t directory)
    : path_(path), newFile_(path, directory)
{
}

KFileReplacement::~KFileReplacement() = default;

void KFileReplacement::SetPermissions(uint32_t permissions)
{
    // Kept apart from the value, since 0 is itself a mode a caller may ask for.
    hasPermissions_ = true;
    permissions_ = permissions;
}

bool KFileReplacement::Write(const char* data, std::size_t size, std::string& reason)
{
    return newFile_.Write(data, size, reason);
}

bool KFileReplacement::WriteContentsOf(intptr_t file, std::string& reason)
{
    return newFile_.WriteContentsOf(file, reason);
}

bool KFileReplacement::WriteFileContents(const std::string& source, std::string& reason)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        reason = "the source cannot be opened";
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // A short last read fails the stream, yet its bytes count: 150 KiB arrive as 64, 64 and
        // 22.
        const std::size_t got = static_cast<std::size_t>(in.gcount());
        if (got > 0 && !Write(buffer.data(), got, reason))
            return false;
    }
    // Reaching the end sets failbit too, so only badbit tells a read error.
    if (in.bad()) {
        reason = "the source cannot be read";
        return false;
    }
    return true;
}

bool KFileReplacement::Replace(const std::string& path, const std::string& contents, std::string& reason,
                               Keeps keeps)
{
    KFileReplacement replacement(path);
    // Begin consults this, so it is set first.
    replacement.SetKeeps(keeps);
    return replacement.Begin(reason) && replacement.Write(contents.data(), contents.size(), reason)
           && replacement.Commit(reason);
}
