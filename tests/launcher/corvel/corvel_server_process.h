#ifndef CORVEL_SERVER_PROCESS_H
#define CORVEL_SERVER_PROCESS_H

// The fake Corvel server (peers/corvel_server_peer.h) in a child process for the length of a
// test: it listens once constructed, and its reports can be read back by tag.

#include "peers/corvel_server_peer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CorvelServer {
public:
    explicit CorvelServer(const framepeer::CorvelServerScript& script) : script_(script)
    {
        process_ = std::make_unique<framepeer::PeerProcess>(
            -1, [this](framepeer::PeerContext& context) { return framepeer::RunCorvelServer(context, script_); });
        char tag = 0;
        std::string payload;
        EXPECT_TRUE(process_->ReadTaggedReport(tag, payload));
        EXPECT_EQ(tag, 'K');
    }

    ~CorvelServer() { EXPECT_EQ(process_->Finish(), 0); }

    // The frames the server reported with the tag, in order, until it has been quiet a while.
    std::vector<std::string> Frames(char wanted, int quietMs = 300)
    {
        Collect(quietMs);
        std::vector<std::string> frames;
        for (const auto& report : reports_) {
            if (report.first == wanted)
                frames.push_back(report.second);
        }
        return frames;
    }

    // How many reports of the tag the server has made by now, without waiting.
    std::size_t Count(char wanted)
    {
        Collect(0);
        return static_cast<std::size_t>(
            std::count_if(reports_.begin(), reports_.end(),
                          [wanted](const std::pair<char, std::string>& report) { return report.first == wanted; }));
    }

    bool Saw(char wanted) { return Count(wanted) > 0; }

private:
    void Collect(int quietMs)
    {
        while (true) {
            char tag = 0;
            std::string payload;
            if (!process_->ReadTaggedReport(tag, payload, quietMs))
                break;
            reports_.push_back({tag, payload});
        }
    }

    framepeer::CorvelServerScript script_;
    std::unique_ptr<framepeer::PeerProcess> process_;
    std::vector<std::pair<char, std::string>> reports_;
};

#endif
