#ifndef SERIF_TEST_SUPPORT_H
#define SERIF_TEST_SUPPORT_H

// Tests against the fake serial-interface daemon (peers/serif_daemon_process.h): a private
// socket directory, the daemon on demand, and the client's own socket removed afterwards.

#include "framework/archive/error_codes.h"
#include "peers/serif_daemon_process.h"
#include "peers/serif_peer.h"
#include "probe/device/serif.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class SerifDaemonTest : public ::testing::Test {
protected:
    void SetUp() override { ResetErrors(); }

    // An empty error tree: no entry at all.
    static void ResetErrors() { KErrorHandler::DestroyAll(); }

    void TearDown() override
    {
        char own[64];
        std::snprintf(own, sizeof own, "%s%05d", SERIF_CLIENT_DIRECTORY, static_cast<int>(getpid()));
        struct stat status {};
        if (lstat(own, &status) == 0 && S_ISSOCK(status.st_mode))
            unlink(own);
    }

    // Starts (or restarts) the daemon with the script.
    serifpeer::DaemonProcess& StartDaemon(const std::vector<std::string>& script = {})
    {
        daemon_.reset();
        daemon_ = std::make_unique<serifpeer::DaemonProcess>(SocketPath(), script);
        EXPECT_TRUE(daemon_->IsListening());
        return *daemon_;
    }

    std::string SocketPath() const { return directory_.Path("serif"); }

    // The data of the commands the daemon has seen with the opcode, as hex.
    std::vector<std::string> CommandData(uint16_t opcode, int settleMs = 100)
    {
        std::vector<std::string> data;
        const std::string marker = " opcode=" + std::to_string(opcode) + " data=";
        for (const std::string& line : daemon_->LinesStartingWith("command ", settleMs)) {
            const std::size_t at = line.find(marker);
            if (at != std::string::npos)
                data.push_back(line.substr(at + marker.size()));
        }
        return data;
    }

    // Every command the daemon has seen, as "opcode:data".
    std::vector<std::string> Commands(int settleMs = 100)
    {
        std::vector<std::string> commands;
        for (const std::string& line : daemon_->LinesStartingWith("command ", settleMs)) {
            const std::size_t opcode = line.find(" opcode=");
            const std::size_t data = line.find(" data=");
            commands.push_back(line.substr(opcode + 8, data - opcode - 8) + ":" + line.substr(data + 6));
        }
        return commands;
    }

    serifpeer::SocketDirectory directory_;
    std::unique_ptr<serifpeer::DaemonProcess> daemon_;
};

#endif
