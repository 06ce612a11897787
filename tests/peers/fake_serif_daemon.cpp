// The serial-interface daemon with a timing board behind it, for tests and for the simulated
// installation (peers/serif_peer.h has the protocol).
//
//   fake_serif_daemon [--socket PATH] [--script FILE] [-e LINE]...
//
// PATH is the unix socket to listen on ("/tmp/serif" by default). The script lines (from the
// file, then each -e, in order) change the behaviour:
//
//   accept normal|refuse|short|none|close   the accept reply: "1 0" (normal), "1 1" (refuse),
//                                           4 bytes then close (short), none at all (none),
//                                           or closing at once (close)
//   return normal|silent|oversize           the return message of every command: as usual,
//                                           never, or with a body of 241 bytes
//   return silent OPCODE                    no return message for this opcode
//   poll normal|silent|oversize             the answer to every poll, the same way
//   die-on OPCODE                           exit with code 3 when this command arrives,
//                                           before its return message (a daemon that dies
//                                           mid-exchange)
//   trickle                                 write every message in pieces of 3 bytes
//   deliver MSG_ID REPLY_ID [HEX]           a message for the first polls, as given
//   board device-id N | serial N            the board's identity (12345, 4711)
//   board core-version A.B                  its core code version (1.4)
//   board extension-version A.B             its extension code version (1.8)
//   board query-byte N                      the answer to the byte query (0)
//   board refuse OPCODE WORD                answer this opcode with WORD (an error number 3-11)
//   board mute OPCODE                       never answer this opcode
//   board stray OPCODE                      first send an error answer (3) to another message
//                                           number
//   strober echo                            the probe echoes what it is sent
//   strober chunk N                         the probe's answers go out N bytes per message
//   strober reply STATUS [HEX]              the probe's answer to the next strober send
//
// Output, one line per event, flushed at once:
//
//   listening PATH
//   client connected | client connected without accept reply | client refused |
//     client refused: another client is connected | client given a short accept reply |
//     client closed at once | client closed
//   command id=N reply=N opcode=N data=HEX          a message from the client
//   return withheld id=N | return oversize id=N
//   answer reply=N word=N data=HEX                  the board queues an answer
//   board mute opcode=N
//   strober-config port=P byte=N
//   strober-send port=P bytes=HEX
//   strober-data port=P status=N bytes=HEX          the probe answers
//   delivered id=N reply=N data=HEX                 a poll takes a queued message
//   poll unanswered | poll answered oversize id=N
//   malformed length=N                              the client's message was too long
//   died on opcode=N
//   exit                                            after SIGTERM or SIGINT
//
// Exit codes: 0 after SIGTERM or SIGINT, 1 when the socket cannot be opened, 2 for a bad
// argument or script line, 3 after die-on.

#include "peers/serif_peer.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>

namespace {

void OnSignal(int)
{
    serifpeer::FakeSerifDaemon::Stop();
}

int Usage(const std::string& reason)
{
    std::cerr << "fake_serif_daemon: " << reason << "\n"
              << "usage: fake_serif_daemon [--socket PATH] [--script FILE] [-e LINE]...\n";
    return 2;
}

}

int main(int argc, char** argv)
{
    std::string socketPath = serifpeer::kDefaultSocketPath;
    serifpeer::DaemonScript script;
    serifpeer::ScriptedStroberDevice device;
    std::string reason;

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage("missing value after " + option);
        const std::string value = argv[++i];
        if (option == "--socket") {
            socketPath = value;
        } else if (option == "--script") {
            std::ifstream file(value);
            if (!file)
                return Usage("cannot read " + value);
            for (std::string line; std::getline(file, line);)
                if (!serifpeer::ApplyScriptLine(line, script, device, reason))
                    return Usage(reason);
        } else if (option == "-e") {
            if (!serifpeer::ApplyScriptLine(value, script, device, reason))
                return Usage(reason);
        } else {
            return Usage("unknown option " + option);
        }
    }

    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    serifpeer::FakeSerifDaemon daemon(socketPath, script, device, std::cout);
    return daemon.Run();
}
