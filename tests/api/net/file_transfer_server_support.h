#ifndef FILE_TRANSFER_SERVER_SUPPORT_H
#define FILE_TRANSFER_SERVER_SUPPORT_H

// A device's fake file-transfer server in a child process, listening on the loopback address,
// and bytes that show any reordering or loss.

#include "peers/file_transfer_peer.h"
#include "peers/frame_peer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// No two neighbouring 4-byte groups are equal.
inline std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// One server on the port; it reports the upload it took ('U').
class FakeFileTransferServer {
public:
    FakeFileTransferServer(uint16_t port, const framepeer::FileTransferScript& script)
    {
        const int listener = framepeer::ListenAt("127.0.0.1", port);
        EXPECT_GE(listener, 0);
        process_ = std::make_unique<framepeer::PeerProcess>(listener, [script](framepeer::PeerContext& c) {
            framepeer::FileTransferOutcome outcome;
            const bool served = framepeer::ServeFileTransfer(c.descriptor, script, outcome, 20000, c.commandIn);
            c.ReportTagged('U', outcome.upload);
            return served ? 0 : 1;
        });
    }

    // Ends the server's hold while it holds; nothing once the server has ended (its command
    // channel then has no reader).
    void Release()
    {
        int code = 0;
        if (!process_->HasEnded(code))
            process_->Command('r');
    }

    // The upload as the server took it; the server must have ended well.
    std::string Upload()
    {
        char tag = 0;
        std::string upload;
        EXPECT_TRUE(process_->ReadTaggedReport(tag, upload, 30000));
        EXPECT_EQ(tag, 'U');
        EXPECT_EQ(process_->Finish(), 0);
        return upload;
    }

private:
    std::unique_ptr<framepeer::PeerProcess> process_;
};

#endif
