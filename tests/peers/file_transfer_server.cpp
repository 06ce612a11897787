// The fake file-transfer server as a program: serves one client, prints what it saw.
//
//   file_transfer_server [--port N] [--upload BYTES] [--slow PIECE:MS] [--reset-after BYTES]
//                        [--close-after BYTES] [--hold MS] [--listing TEXT]
//
// Port 50007 (a controller's) by default; 50003 is a camera's.

#include "peers/file_transfer_peer.h"
#include "peers/frame_peer.h"
#include "peers/peer_program_support.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Printed to stdout by --help, which ends with code 0, and to stderr after the reason when the
// command line is wrong. The text is not tied to the option chain in main, so a new option has to
// be added in both places.
const char* const kUsage = "usage: file_transfer_server [--port N] [--upload BYTES] [--slow PIECE:MS] "
                           "[--reset-after BYTES] [--close-after BYTES] [--hold MS] [--listing TEXT]\n";

// Returns the exit code 1 so that main can leave with it directly; 2 stands for a port that could
// not be listened on and 3 for a transfer that failed.
int Usage(const std::string& reason)
{
    std::fprintf(stderr, "file_transfer_server: %s\n%s", reason.c_str(), kUsage);
    return 1;
}

}

int main(int argc, char** argv)
{
    int64_t port = framepeer::kControllerFileTransferPort;
    framepeer::FileTransferScript script;
    peerprogram::OptionLine options(argc, argv);
    while (options.Next()) {
        std::string value;
        int64_t number = 0;
        if (options.Is("--help") || options.Is("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options.TakesInteger("--port", 1, 65535, number)) {
            port = number;
        } else if (options.TakesInteger("--upload", 0, INT32_MAX, number)) {
            script.uploadBytes = static_cast<std::size_t>(number);
        } else if (options.Takes("--slow", value)) {
            // PIECE:MS
            const std::size_t colon = value.find(':');
            int64_t piece = 0;
            int64_t pause = 0;
            // For example, 4096:50 reads at most 4096 bytes at a time and pauses 50 ms after each
            // read. The piece starts at 1 because a readPiece of 0 means no limit, while a pause
            // of 0 is allowed. The test for npos has to come first: npos + 1 wraps to 0, so the
            // second substr would take the whole value.
            if (colon == std::string::npos || !peerprogram::ParseInteger(value.substr(0, colon), 1, INT32_MAX, piece)
                || !peerprogram::ParseInteger(value.substr(colon + 1), 0, INT32_MAX, pause))
                return Usage("--slow " + value + ": PIECE:MS");
            script.readPiece = static_cast<std::size_t>(piece);
            script.readPauseMs = static_cast<int>(pause);
        } else if (options.TakesInteger("--reset-after", 0, INT32_MAX, number)) {
            script.resetAfter = static_cast<std::size_t>(number);
        } else if (options.TakesInteger("--close-after", 0, INT32_MAX, number)) {
            script.closeAfter = static_cast<std::size_t>(number);
        } else if (options.TakesInteger("--hold", 0, INT32_MAX, number)) {
            script.holdMs = static_cast<int>(number);
        } else if (options.Takes("--listing", value)) {
            script.listing = value;
        } else {
            options.Unknown();
        }
    }
    if (options.Failed())
        return Usage(options.Error());

    // Listens on every local address, so the client may run on another machine.
    const int listener = framepeer::ListenAt("0.0.0.0", static_cast<uint16_t>(port));
    if (listener < 0) {
        std::perror("listen");
        return 2;
    }
    std::printf("listening on port %lld\n", static_cast<long long>(port));
    // Stdout is buffered in blocks when it goes to a pipe or a file; without the flush, a program
    // waiting for this line would not see it while the server waits for its client.
    std::fflush(stdout);
    framepeer::FileTransferOutcome outcome;
    // Ten minutes for the client to connect, then ten minutes anew for its upload.
    const bool served = framepeer::ServeFileTransfer(listener, script, outcome, 600000);
    close(listener);
    // Printed after a failure too: the outcome then holds the bytes that came before it.
    std::printf("upload: %zu bytes\n", outcome.upload.size());
    if (outcome.reset)
        std::printf("connection reset\n");
    if (outcome.closedEarly)
        std::printf("connection closed part-way\n");
    if (outcome.listingSent > 0)
        std::printf("listing: %zu bytes sent\n", outcome.listingSent);
    std::printf(served ? "closed\n" : "failed\n");
    return served ? 0 : 3;
}
