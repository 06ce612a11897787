/*
 * The eight reporting functions differ only in two choices, whether the errno text is added and
 * where the line goes, and hand both to one formatter through SERIF_REPORT. The formatter builds
 * the whole line in a buffer on its own stack, so calls share no buffer. The exiting forms call
 * std::exit only after the report has been written.
 */
#include "probe/device/serif_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <syslog.h>

namespace {

enum class Destination { SystemLog, Console };

const std::size_t kReportBufferSize = 4096;

void serif_log_print(bool appendErrorText, Destination destination, const char* format, va_list arguments)
{
    // Taken first, because the library calls below may change errno and the text must describe the
    // caller's failure.
    const int savedErrno = errno;
    char buffer[kReportBufferSize];
    vsnprintf(buffer, sizeof buffer, format, arguments);
    std::size_t used = std::strlen(buffer);
    // The text is cut to what fits: with 4090 characters used, the suffix gets 5 more and the line
    // end none.
    if (appendErrorText && used < sizeof buffer - 1) {
        snprintf(buffer + used, sizeof buffer - used, ": %s", std::strerror(savedErrno));
        used = std::strlen(buffer);
    }
    if (used < sizeof buffer - 1)
        snprintf(buffer + used, sizeof buffer - used, "\n");
    if (destination == Destination::SystemLog) {
        // Passed through %s so that a percent sign in the finished text is not read as a
        // conversion.
        syslog(LOG_ERR, "%s", buffer);
    } else {
        std::fflush(stdout);
        std::fputs(buffer, stderr);
        std::fflush(stderr);
    }
}

}

// A macro, because va_start must stand in the variadic function itself; it relies on that
// function's last named parameter being called format.
#define SERIF_REPORT(appendErrorText, destination)                                                                     \
    va_list arguments;                                                                                                 \
    va_start(arguments, format);                                                                                       \
    serif_log_print((appendErrorText), (destination), format, arguments);                                            \
    va_end(arguments)

void serif_log_msg(const char* format, ...)
{
    SERIF_REPORT(false, Destination::SystemLog);
}

void serif_log_ret(const char* format, ...)
{
    SERIF_REPORT(true, Destination::SystemLog);
}

void serif_log_quit(const char* format, ...)
{
    SERIF_REPORT(false, Destination::SystemLog);
    std::exit(2);
}

void serif_log_sys(const char* format, ...)
{
    SERIF_REPORT(true, Destination::SystemLog);
    std::exit(2);
}

void serif_console_msg(const char* format, ...)
{
    SERIF_REPORT(false, Destination::Console);
}

void serif_console_ret(const char* format, ...)
{
    SERIF_REPORT(true, Destination::Console);
}

void serif_console_quit(const char* format, ...)
{
    SERIF_REPORT(false, Destination::Console);
    std::exit(1);
}

void serif_console_sys(const char* format, ...)
{
    SERIF_REPORT(true, Destination::Console);
    std::exit(1);
}
