/*
 * Keeps what the launcher is doing as one number and turns it into words when a signal ends the
 * process. SetSearch stores the number in normal running; End, called from the platform's
 * handlers, reads it through SearchText, joins it with the reason in a buffer on the stack, and
 * ends the process.
 */
#include "launcher/app/KFernliftSignals.h"

#include "util/KSignalLine.h"

#include <csignal>
#include <initializer_list>

namespace {

// Of the type a signal handler may read; the handler of a console's event on Windows reads it
// from a thread of its own.
volatile std::sig_atomic_t search = KFernliftSignals::kStarting;

// Indexed by Search, so the order must stay that of the enum, from kStarting at 0 to kEnding at 8.
const char* const kSearchTexts[] = {
    "before its search for a Corvel server",
    "in its search for a Corvel server on this computer",
    "while the Corvel server was brought into a known state",
    "while it waited for the Corvel server's description of the installation",
    "while it waited for the Corvel server to queue the device's remote update",
    "while it loaded the client API's library",
    "in its search for a measuring driver through the client API",
    "while it waited for the measuring driver to have the device start its file-transfer server",
    "after its search",
};

}

void KFernliftSignals::SetSearch(Search now)
{
    search = now;
}

const char* KFernliftSignals::SearchText()
{
    // Read once, so that the range check and the index use the same value.
    const int now = search;
    return now >= 0 && now < static_cast<int>(sizeof kSearchTexts / sizeof kSearchTexts[0]) ? kSearchTexts[now] : "";
}

void KFernliftSignals::End(int signal, const char* reason)
{
    char text[256];
    char* end = text;
    // Keeps one byte for the closing NUL: a longer text is cut at 255 characters.
    const char* const textEnd = text + sizeof text - 1;
    for (const char* part : {reason, reason != nullptr ? ", " : nullptr, SearchText()}) {
        for (; part != nullptr && *part != '\0' && end < textEnd; ++part)
            *end++ = *part;
    }
    *end = '\0';
    KSignalLine::Write("Fernlift", KSignalLine::Status(signal), signal, text);
    EndProcess(KSignalLine::Status(signal));
}
