/*
 * Turns a signal number into text and builds the line that tells which signal ended a program. The
 * text grows in fixed buffers on the stack: each appending function takes the current end and the
 * buffer's end and returns the new end, so calls nest, and a full buffer cuts the text short. The
 * signal table, the real-time range and the write itself come from the platform's functions. Name
 * and Describe return strings and may allocate, so Write goes to AppendDescription directly.
 */
#include "util/KSignalLine.h"

namespace {

// Appends the text at the end, as far as the buffer goes; the end after it.
char* Append(char* end, const char* bufferEnd, const char* text)
{
    while (*text != '\0' && end < bufferEnd)
        *end++ = *text++;
    return end;
}

// Appends the number's decimal digits (a minus sign first for a negative one).
char* AppendNumber(char* end, const char* bufferEnd, long long value)
{
    // A 64-bit magnitude here has at most 19 digits, so the sign and the null fit too. Filled from
    // the back, since the division yields the last digit first.
    char digits[24];
    char* digit = digits + sizeof digits;
    *--digit = '\0';
    // Negated as unsigned, because the most negative value has no positive counterpart in long
    // long.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    // The body runs before the test so that 0 still gives one digit.
    do {
        *--digit = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--digit = '-';
    return Append(end, bufferEnd, digit);
}

}

std::vector<int> KSignalLine::EndingSignals()
{
    std::vector<int> signals;
    std::size_t count = 0;
    const SignalText* texts = PlatformSignals(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (texts[i].taken)
            signals.push_back(texts[i].signal);
    }
    int first = 0;
    int last = -1;
    // The platform's table leaves these out, so they are added by range, behind its own entries.
    if (RealTimeSignals(first, last)) {
        for (int signal = first; signal <= last; ++signal)
            signals.push_back(signal);
    }
    return signals;
}

const KSignalLine::SignalText* KSignalLine::Find(int signal)
{
    std::size_t count = 0;
    const SignalText* texts = PlatformSignals(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (texts[i].signal == signal)
            return &texts[i];
    }
    return nullptr;
}

bool KSignalLine::IsRealTime(int signal)
{
    int first = 0;
    int last = -1;
    return RealTimeSignals(first, last) && signal >= first && signal <= last;
}

char* KSignalLine::AppendName(char* end, const char* bufferEnd, int signal)
{
    if (const SignalText* text = Find(signal))
        return Append(end, bufferEnd, text->name);
    int first = 0;
    int last = -1;
    if (!RealTimeSignals(first, last) || signal < first || signal > last)
        return AppendNumber(Append(end, bufferEnd, "signal "), bufferEnd, signal);
    // As the shell's kill -l names them, which is what an operator types: the lower half counted
    // up from the first (SIGRTMIN, SIGRTMIN+1, ...), the upper half down from the last (...,
    // SIGRTMAX-1, SIGRTMAX).
    const bool lower = signal - first <= (last - first) / 2;
    // With a range of 34 to 64, signal 49 lies 15 above the first, within (64 - 34) / 2, and
    // becomes SIGRTMIN+15; signal 50 becomes SIGRTMAX-14.
    const int offset = lower ? signal - first : last - signal;
    end = Append(end, bufferEnd, lower ? "SIGRTMIN" : "SIGRTMAX");
    if (offset == 0)
        return end;
    return AppendNumber(Append(end, bufferEnd, lower ? "+" : "-"), bufferEnd, offset);
}

char* KSignalLine::AppendDescription(char* end, const char* bufferEnd, int signal)
{
    end = AppendNumber(Append(end, bufferEnd, "signal "), bufferEnd, signal);
    const SignalText* text = Find(signal);
    if (text == nullptr && !IsRealTime(signal))
        return end;
    end = AppendName(Append(end, bufferEnd, ", "), bufferEnd, signal);
    // Without a table entry the signal is a real-time one here, as the others have returned above.
    const char* meaning = text != nullptr ? text->meaning : "real-time signal";
    return Append(Append(Append(end, bufferEnd, " ("), bufferEnd, meaning), bufferEnd, ")");
}

std::string KSignalLine::Name(int signal)
{
    char text[64];
    // The appended text carries no null at its end, so the string is made from its two ends.
    return std::string(text, AppendName(text, text + sizeof text, signal));
}

std::string KSignalLine::Describe(int signal)
{
    char text[160];
    return std::string(text, AppendDescription(text, text + sizeof text, signal));
}

void KSignalLine::Write(const char* program, int status, int signal, const char* reason)
{
    char line[512];
    // Room for the line end, however long the rest.
    const char* const lineEnd = line + sizeof line - 1;
    char* end = Append(line, lineEnd, program);
    end = AppendNumber(Append(end, lineEnd, ": ends with "), lineEnd, status);
    end = AppendDescription(Append(end, lineEnd, ": "), lineEnd, signal);
    if (reason != nullptr && *reason != '\0') {
        end = Append(end, lineEnd, ": ");
        // Line breaks in the reason would split the message over several lines.
        for (; *reason != '\0' && end < lineEnd; ++reason)
            *end++ = *reason == '\n' || *reason == '\r' || *reason == '\t' ? ' ' : *reason;
    }
    *end++ = '\n';
    WriteStandardError(line, static_cast<std::size_t>(end - line));
}
