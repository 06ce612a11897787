#include "peers/file_transfer_peer.h"

#include "peers/frame_peer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace framepeer {

namespace {

using Clock = std::chrono::steady_clock;

// Closes with a reset instead of an orderly end.
void Reset(int descriptor)
{
    const linger abortive {1, 0};
    setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    close(descriptor);
}

// Takes the upload; false when the connection failed or the deadline passed. A client that
// closes early ends the upload.
bool TakeUpload(int descriptor, const FileTransferScript& script, FileTransferOutcome& outcome,
                Clock::time_point deadline)
{
    std::string buffer(65536, '\0');
    while (outcome.upload.size() < script.uploadBytes) {
        std::size_t wanted = script.uploadBytes - outcome.upload.size();
        if (script.readPiece > 0)
            wanted = std::min(wanted, script.readPiece);
        if (script.resetAfter > 0)
            wanted = std::min(wanted, script.resetAfter - outcome.upload.size());
        if (script.closeAfter > 0)
            wanted = std::min(wanted, script.closeAfter - outcome.upload.size());
        wanted = std::min(wanted, buffer.size());
        if (!WaitReadable(descriptor, deadline))
            return false;
        const ssize_t n = read(descriptor, &buffer[0], wanted);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        outcome.upload.append(buffer, 0, static_cast<std::size_t>(n));
        if (script.resetAfter > 0 && outcome.upload.size() >= script.resetAfter) {
            outcome.reset = true;
            return true;
        }
        if (script.closeAfter > 0 && outcome.upload.size() >= script.closeAfter) {
            outcome.closedEarly = true;
            return true;
        }
        if (script.readPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(script.readPauseMs));
    }
    return true;
}

// A byte now and then after the upload, in place of the end of the connection, until the client
// ends it or the chatter's time is up.
void Chatter(int descriptor, const FileTransferScript& script)
{
    const auto end = Clock::now() + std::chrono::milliseconds(script.chatterForMs);
    const std::string flood(64 * 1024, 'c');
    const bool floods = script.chatterEveryMs == 0;
    while (Clock::now() < end) {
        // Once the client has ended the connection, a send fails (at the latest the second).
        if (send(descriptor, flood.data(), floods ? flood.size() : 1, MSG_NOSIGNAL) < 0 && errno != EINTR)
            return;
        if (!floods)
            std::this_thread::sleep_for(std::chrono::milliseconds(script.chatterEveryMs));
    }
}

// The hold: the time, or until the release descriptor becomes readable.
void Hold(int milliseconds, int release)
{
    if (milliseconds <= 0)
        return;
    if (release < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    WaitReadable(release, Clock::now() + std::chrono::milliseconds(milliseconds));
}

}

bool ServeFileTransfer(int listener, const FileTransferScript& script, FileTransferOutcome& outcome, int timeoutMs,
                       int release)
{
    const int descriptor = AcceptOne(listener, timeoutMs);
    if (descriptor < 0)
        return false;
    if (script.listingHeldAfter == 0)
        Hold(script.holdMs, release);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!TakeUpload(descriptor, script, outcome, deadline)) {
        close(descriptor);
        return false;
    }
    if (outcome.closedEarly) {
        close(descriptor);
        return true;
    }
    if (outcome.reset) {
        Reset(descriptor);
        return true;
    }
    if (script.chatterForMs > 0)
        Chatter(descriptor, script);
    if (!script.listing.empty()) {
        const std::size_t first = std::min(script.listingHeldAfter, script.listing.size());
        if (first > 0 && !WriteAll(descriptor, script.listing.substr(0, first))) {
            close(descriptor);
            return false;
        }
        if (first > 0)
            Hold(script.holdMs, release);
        if (!WriteAll(descriptor, script.listing.substr(first))) {
            close(descriptor);
            return false;
        }
        outcome.listingSent = script.listing.size();
    }
    close(descriptor);
    return true;
}

}
