/*
 * Writes debug text to a descriptor named in the environment, and drops it silently when none can
 * be used.
 */
#include "util/KDebugOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kVariable = "K_DEBUG_OUTPUT_FD";

// The descriptor the environment names, or -1: a decimal number above standard error's of a
// descriptor that is open.
int ChannelDescriptor()
{
    const char* const value = std::getenv(kVariable);
    if (value == nullptr || *value == '\0')
        return -1;
    char* end = nullptr;
    // strtol reports an out-of-range number only through errno, which it never clears itself.
    errno = 0;
    const long number = std::strtol(value, &end, 10);
    if (errno != 0 || *end != '\0' || number <= STDERR_FILENO || number > 65535)
        return -1;
    const int descriptor = static_cast<int>(number);
    // F_GETFD changes nothing and fails on a descriptor that is not open.
    return fcntl(descriptor, F_GETFD) == -1 ? -1 : descriptor;
}

}

void KDebugOutput(const char* text)
{
    if (text == nullptr)
        return;
    // Looked up once, on the first call with a text; later changes of the environment have no
    // effect.
    static const int descriptor = ChannelDescriptor();
    if (descriptor < 0)
        return;
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(descriptor, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}
