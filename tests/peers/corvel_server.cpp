// The fake Corvel server as a program: one client's discovery, double connection, requests and
// results, printing one line per event (peers/corvel_server_peer.h). It waits for its client
// until it comes, so that a person may start the client at any pace; it ends once that client
// has left, with 0, or with the number of the step that failed.
//
// It uses the system's groups and ports (225.0.0.39:10002, 225.0.0.40, 50020, 50021) and
// answers from 192.0.2.1: run it in the test network with a host name, beside the client
// (tests/netns/run-in-netns.sh --hostname NAME).

#include "peers/corvel_description.h"
#include "peers/corvel_server_peer.h"
#include "peers/peer_program_support.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: corvel_server [OPTION]...\n"
    "  --time                   put the monotonic clock in ms before each line\n"
    "  --echo-from ADDRESS      answer the echo request from 192.0.2.1 (default) or 192.0.2.7\n"
    "                           (a server on another computer); also --from\n"
    "  --echo-text TEXT         the echo reply's text (default empty: version 1)\n"
    "  --no-echo                leave the echo request unanswered\n"
    "  --refuse                 refuse the client's manifest (and wait for it to close)\n"
    "  --refuse-once            refuse the first manifest, then answer again and accept\n"
    "  --subscribe unacknowledged  leave the subscription to notifications unanswered\n"
    "  --chatty                 chatter (state change 3, handle grant, feedback, cycle) before each\n"
    "                           acknowledgment\n"
    "  --description NAME       the describe's document (default one):\n"
    "                             one, two-controllers, two-devices, near-miss, near-miss-and-one,\n"
    "                             no-controller, no-camera, no-ip, configuration-first, no-input,\n"
    "                             broken (peers/corvel_description.h)\n"
    "  --document FILE          the describe's document as the file holds it\n"
    "  --controller SERIAL,IP   the first (then the second) controller of the description\n"
    "                           (default C0815,192.0.2.50 and C0816,192.0.2.52)\n"
    "  --camera SERIAL,IP       the first (then the second) controller's camera\n"
    "                           (default K4711,192.0.2.51 and K4712,192.0.2.53)\n"
    "  --disable RESULT         the result of each disable, describe or remote update:\n"
    "  --describe RESULT          ok (default), fail[:CODE=TEXT;...] (default error\n"
    "  --remote-update RESULT     4711=refused by the fake Corvel server), silent (acknowledged,\n"
    "                             no result) or unacknowledged; --update is --remote-update\n"
    "  --wait MS                how long each step after the client's echo request waits for it\n"
    "                           (default 10000); the echo request is waited for until it comes\n";

}

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    bool timeStamps = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--time")
            timeStamps = true;
        else
            arguments.push_back(argument);
    }
    framepeer::CorvelServerScript script;
    std::string error;
    if (!framepeer::ParseCorvelServerOptions(arguments, script, error)) {
        std::fprintf(stderr, "corvel_server: %s\n%s", error.c_str(), kUsage);
        return 1;
    }
    script.awaitClient = true;
    const peerprogram::Output output(timeStamps);
    return framepeer::RunCorvelServer(script, -1, [&output](char tag, const std::string& bytes) {
        output.Line(framepeer::DescribeCorvelReport(tag, bytes), peerprogram::MonotonicMs());
    });
}
