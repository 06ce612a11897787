#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include "error/KErrorHandler.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// Helpers the fuzz targets share.
namespace fuzz {

// A finding that no sanitizer would see: a broken promise of the code under test. libFuzzer
// keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// Each input starts from an empty error tree, so that what one input finds is not mixed with
// the entries of the one before.
inline void ClearErrors()
{
    KErrorHandler::GetInstance()->SetRootError(0, "");
}

// The code a failure reports is the latest entry of the tree; the root may be 0, where a
// reader records a mismatch on top of no cause of its own.
inline int LastError()
{
    const KErrorHandler* tree = KErrorHandler::GetInstance();
    return tree->GetErrorCodeAt(tree->GetLastIndex());
}

// A file of this process's own, for code that reads its input from a path.
inline std::string ScratchPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name + "." + std::to_string(getpid());
}

inline void WriteFile(const std::string& path, const std::string& contents)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        Fail("cannot write the scratch file");
    std::fwrite(contents.data(), 1, contents.size(), f);
    std::fclose(f);
}

}

#endif
