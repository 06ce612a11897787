// The serif client's message receive on the bytes the serial-interface daemon sends: a stand-in
// socket pair carries the input, and its end is closed after it, so that no read waits. Each
// message received is the header and body at its place in the bytes; a header announcing more
// than the largest body, or a message the bytes end within, fails with its code, and once the
// stream is out of step no later message is read from it.

#include "fuzz_support.h"
#include "probe/device/serif.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Socket-buffer room for the whole input on any machine.
const std::size_t kLargestInput = 64 * 1024;

uint32_t WordAt(const uint8_t* data, std::size_t at)
{
    uint32_t word;
    std::memcpy(&word, data + at, sizeof word);
    return word;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kLargestInput)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        fuzz::Fail("no socket pair");
    const int bufferSize = static_cast<int>(2 * kLargestInput);
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = send(pair[1], data + written, size - written, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0)
            fuzz::Fail("the stand-in daemon cannot write the input");
        written += static_cast<std::size_t>(n);
    }
    close(pair[1]);

    std::size_t at = 0;
    for (;;) {
        serif_msg message;
        std::memset(&message, 0xA5, sizeof message);
        const int result = serif_msg_receive(pair[0], &message);
        const std::size_t left = size - at;
        if (left < SERIFMSG_HEADERLEN) {
            fuzz::Check(result == -1, "a message is read from less than a header");
            break;
        }
        const uint32_t length = WordAt(data, at + 12);
        fuzz::Check(message.msg_id == WordAt(data, at) && message.reply_id == WordAt(data, at + 4)
                        && message.reserved == WordAt(data, at + 8) && message.length == length,
                    "a header is not read as it came");
        if (length > static_cast<uint32_t>(SERIFMSG_MAXLEN)) {
            fuzz::Check(result == -3, "a body above the largest is not refused");
            fuzz::Check(serif_msg_receive(pair[0], &message) == -1, "a stream out of step is read on");
            break;
        }
        if (left - SERIFMSG_HEADERLEN < length) {
            fuzz::Check(result == -2, "a body cut short is not refused");
            fuzz::Check(serif_msg_receive(pair[0], &message) == -1, "a stream out of step is read on");
            break;
        }
        fuzz::Check(result == 0, "a whole message is refused");
        fuzz::Check(std::memcmp(message.data, data + at + SERIFMSG_HEADERLEN, length) == 0,
                    "a body is not read as it came");
        for (std::size_t i = length; i < sizeof message.data; ++i)
            fuzz::Check(message.data[i] == 0xA5, "a body is written past its length");
        at += SERIFMSG_HEADERLEN + length;
    }
    close(pair[0]);
    return 0;
}
