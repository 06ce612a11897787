// The fake file-transfer server as a program: serves one client, prints what it saw.
//
//   file_transfer_server [--port N] [--upload BYTES] [--slow PIECE:MS] [--reset-after BYTES]
//                        [--close-after BYTES] [--hold MS] [--listing TEXT]
//
// Port 50007 (a controller's) by default; 50003 is a camera's.

#include "peers/file_transfer_peer.h"
#include "peers/frame_peer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* const kUsage = "usage: file_transfer_server [--port N] [--upload BYTES] [--slow PIECE:MS] "
                           "[--reset-after BYTES] [--close-after BYTES] [--hold MS] [--listing TEXT]\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 1;
}

}

int main(int argc, char** argv)
{
    unsigned long port = framepeer::kControllerFileTransferPort;
    framepeer::FileTransferScript script;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--port") {
            port = std::strtoul(value.c_str(), nullptr, 10);
        } else if (option == "--upload") {
            script.uploadBytes = std::strtoul(value.c_str(), nullptr, 10);
        } else if (option == "--slow") {
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos)
                return Usage();
            script.readPiece = std::strtoul(value.substr(0, colon).c_str(), nullptr, 10);
            script.readPauseMs = std::atoi(value.substr(colon + 1).c_str());
        } else if (option == "--reset-after") {
            script.resetAfter = std::strtoul(value.c_str(), nullptr, 10);
        } else if (option == "--close-after") {
            script.closeAfter = std::strtoul(value.c_str(), nullptr, 10);
        } else if (option == "--hold") {
            script.holdMs = std::atoi(value.c_str());
        } else if (option == "--listing") {
            script.listing = value;
        } else {
            return Usage();
        }
    }
    if (port == 0 || port > 65535)
        return Usage();

    const int listener = framepeer::ListenAt("0.0.0.0", static_cast<uint16_t>(port));
    if (listener < 0) {
        std::perror("listen");
        return 2;
    }
    std::printf("listening on port %lu\n", port);
    std::fflush(stdout);
    framepeer::FileTransferOutcome outcome;
    const bool served = framepeer::ServeFileTransfer(listener, script, outcome, 600000);
    close(listener);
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
