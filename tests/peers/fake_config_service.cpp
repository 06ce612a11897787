// The measuring driver's configuration service, for tests and for the simulated installation
// (peers/config_service_peer.h has the protocol).
//
//   fake_config_service [--group GROUP] [--port PORT] [--reply-from ADDRESS] [--time]
//                       [--script FILE] [-e LINE]...
//
// It joins GROUP (225.0.0.37) on UDP port PORT (10000) and answers every driverAlive with an
// acknowledgement. --reply-from sends the answers from a socket bound to that local address,
// which the asker then takes for the driver's host. --time puts the monotonic clock in ms
// before every line, "[MS] ", the same clock in every process. Script lines (from the file,
// then each -e, in order):
//
//   ignore N          leave the first N driverAlive queries unanswered
//   silent            answer none
//   late MS           send every answer MS ms after its query (taking nothing meanwhile)
//   junk N            send N datagrams that hold no message to the asker ahead of every answer
//   reply-from ADDRESS
//
// Output, one line per event, flushed at once:
//
//   listening GROUP:PORT
//   driverAlive from ADDRESS:PORT id=N
//   acknowledgement to ADDRESS:PORT id=N reply-to=N
//   driverAlive unanswered id=N
//   registerWithDriver from ADDRESS:PORT id=N document=TEXT   (CR, LF, tab as \r \n \t)
//   datagram from ADDRESS:PORT bytes=HEX                      anything else
//   exit                                                      after SIGTERM or SIGINT
//
// Exit codes: 0 after SIGTERM or SIGINT, and after --help (the usage); 1 when the service's
// socket cannot be opened or fails, 2 for a bad argument or script line.

#include "peers/config_service_peer.h"
#include "peers/peer_program_support.h"

#include <iostream>
#include <string>
#include <vector>

using framepeer::ConfigServiceEvent;
using framepeer::ConfigServiceOptions;

namespace {

const char* const kUsage = "usage: fake_config_service [--group GROUP] [--port PORT] [--reply-from ADDRESS] [--time]"
                           " [--script FILE] [-e LINE]...\n";

int Usage(const std::string& reason)
{
    std::cerr << "fake_config_service: " << reason << "\n" << kUsage;
    return 2;
}

bool ApplyScriptLine(const std::string& line, ConfigServiceOptions& options)
{
    const std::vector<std::string> words = peerprogram::Words(line);
    int64_t count = 0;
    if (words.size() == 2 && words[0] == "ignore" && peerprogram::ParseInteger(words[1], 0, 1000000, count)) {
        options.ignoreFirst = static_cast<int>(count);
        return true;
    }
    if (words.size() == 2 && words[0] == "late" && peerprogram::ParseInteger(words[1], 0, 60000, count)) {
        options.lateMs = static_cast<int>(count);
        return true;
    }
    if (words.size() == 2 && words[0] == "junk" && peerprogram::ParseInteger(words[1], 0, 100000, count)) {
        options.junkBefore = static_cast<int>(count);
        return true;
    }
    if (words.size() == 1 && words[0] == "silent") {
        options.silent = true;
        return true;
    }
    if (words.size() == 2 && words[0] == "reply-from") {
        options.replyFrom = words[1];
        return true;
    }
    return false;
}

std::string Peer(const ConfigServiceEvent& event)
{
    return event.address + ":" + std::to_string(event.port);
}

}

int main(int argc, char** argv)
{
    ConfigServiceOptions options;
    peerprogram::CommonOptions common;
    std::string error;
    const bool parsed = common.Parse(argc, argv, [&](peerprogram::OptionLine& line) {
        std::string value;
        int64_t port = 0;
        if (line.Takes("--group", value)) {
            options.group = value;
        } else if (line.Takes("--reply-from", value)) {
            options.replyFrom = value;
        } else if (line.TakesInteger("--port", 1, 65535, port)) {
            options.port = static_cast<uint16_t>(port);
        } else {
            return false;
        }
        return true;
    }, error);
    if (!parsed)
        return Usage(error);
    if (common.help) {
        std::cout << kUsage;
        return 0;
    }
    for (const std::string& line : common.script) {
        if (!ApplyScriptLine(line, options))
            return Usage("bad script line: " + line);
    }

    const int result = framepeer::ServeConfigService(
        options, peerprogram::StopDescriptor(), -1, [&](const ConfigServiceEvent& event) {
            const std::string id = " id=" + std::to_string(event.messageNumber);
            switch (event.kind) {
            case ConfigServiceEvent::Listening: common.output.Line("listening " + Peer(event)); break;
            case ConfigServiceEvent::Query: common.output.Line("driverAlive from " + Peer(event) + id); break;
            case ConfigServiceEvent::Answer:
                common.output.Line("acknowledgement to " + Peer(event) + id + " reply-to=" + std::to_string(event.replyTo));
                break;
            case ConfigServiceEvent::Unanswered: common.output.Line("driverAlive unanswered" + id); break;
            case ConfigServiceEvent::Registration:
                common.output.Line("registerWithDriver from " + Peer(event) + id
                            + " document=" + peerprogram::Printable(event.bytes));
                break;
            case ConfigServiceEvent::Other:
                common.output.Line("datagram from " + Peer(event) + " bytes=" + peerprogram::Hex(event.bytes));
                break;
            }
        });
    if (result != 0) {
        std::cerr << "fake_config_service: the service failed (" << result << ")\n";
        return 1;
    }
    common.output.Line("exit");
    return 0;
}
