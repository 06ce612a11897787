// The application PC, for tests and for the simulated installation (peers/application_pc_peer.h
// has the protocol).
//
//   fake_application_pc [--listen ADDRESS] [--port PORT] [--time] [--script FILE] [-e LINE]...
//
// It listens on ADDRESS (0.0.0.0) and PORT (50012) for the probe process's command connection,
// one at a time (a new connection replaces the present one). It answers the connection request
// and every lifetick request, and writes down everything it receives. --time puts the monotonic
// clock in ms before every line, "[MS] ", the same clock in every process.
//
// Lines, from the script file, then each -e, then standard input while it runs (one per line):
//
//   protocol V|any            accept only connection requests offering protocol version V
//                             (ProtocolOk 0 otherwise); any: every version (the default)
//   serial-ok N               the SerialNumberOk of the answers (1)
//   request answer|silent     answer connection requests, or leave them unanswered
//   request answer-with NAME VALUES...
//                             answer connection requests with another of the PC's messages
//                             (as in send) that carries the request's number as reply-to
//   lifetick answer|silent    answer lifetick requests, or leave them unanswered
//   close-on NAME [COUNT]     close the connection instead of reacting to the next COUNT (1)
//                             messages of that name (or class number), e.g. requestConnection
//   after MS ACTION           on every connection, MS ms after its request was accepted:
//                             a send, close or silent line
//   send NAME VALUES...       one of the PC's messages on the present connection:
//                               send activateThreeColouredFeedbackLed ON
//                               send setThreeColouredFeedbackLed COLOUR
//                               send setFeedbackLed LED DURATION OFF ON
//                               send setBeeper DURATION [FREQUENCY MS]...
//                               send setSettings VOLUME DELAY HOLD STORED THRESHOLD PERIOD TIMEOUT
//                               send dumpLog DIRECTORY
//                               send getLifetick [REPLYTO] | send lifetick [REPLYTO]
//                               send replyToRequestConnection SERIALOK PROTOCOLOK [REPLYTO]
//                               send raw CLASS REPLYTO [HEX]
//   flood NAME VALUES...      a getLifetick, then that message (as in send) again and again on
//                             the present connection, as fast as the connection takes it,
//                             until flood stop or the connection closes: the probe process's
//                             answer to the getLifetick tells that it is taking the flood
//   flood stop                end the flood
//   close                     close the present connection
//   silent                    answer nothing more on the present connection
//   exit                      end
//
// Output, one line per event, flushed at once:
//
//   listening ADDRESS:PORT
//   connected from ADDRESS:PORT
//   closed by peer | closed | closed (replaced) | closed (send failed) | closed on NAME id=N
//   requestConnection id=N serial=TEXT protocol=TEXT
//   replyToRequestConnection id=N reply-to=N serial-ok=N protocol-ok=N
//   requestConnection unanswered id=N
//   getLifetick id=N
//   lifetick sent id=N reply-to=N | getLifetick unanswered id=N
//   probeConnected id=N document=TEXT        (CR, LF, tab as \r \n \t; other bytes as \xNN)
//   probeDisconnected id=N reply-to=N
//   buttonEvent id=N button=N event=N
//   temperatureEvent id=N sensor=N temperature=N
//   newTipNumber id=N tip=N
//   probeAlarm id=N document=TEXT
//   error id=N codes=CODE:CODE... text=TEXT
//   lifetick id=N reply-to=N
//   message class=N id=N reply-to=N body=HEX  any other class
//   malformed NAME id=N body=HEX | malformed header bytes=HEX
//   sent NAME id=N reply-to=N body=HEX       also a message that answered a connection request
//   flood NAME | flood stopped sent=N
//   silent | no connection for: LINE | bad command: LINE (REASON)
//   exit                                      after exit, SIGTERM or SIGINT
//
// Exit codes: 0 after exit, SIGTERM or SIGINT, and after --help (the usage); 1 when the port
// cannot be opened, 2 for a bad argument or script line.

#include "peers/application_pc_peer.h"
#include "peers/peer_program_support.h"

#include <csignal>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const kUsage =
    "usage: fake_application_pc [--listen ADDRESS] [--port PORT] [--time] [--script FILE] [-e LINE]...\n";

int Usage(const std::string& reason)
{
    std::cerr << "fake_application_pc: " << reason << "\n" << kUsage;
    return 2;
}

}

int main(int argc, char** argv)
{
    std::string address = "0.0.0.0";
    uint16_t port = framepeer::kApplicationPcPort;
    peerprogram::CommonOptions common;
    std::string error;
    const bool parsed = common.Parse(argc, argv, [&](peerprogram::OptionLine& line) {
        std::string value;
        int64_t number = 0;
        if (line.Takes("--listen", value)) {
            address = value;
        } else if (line.TakesInteger("--port", 1, 65535, number)) {
            port = static_cast<uint16_t>(number);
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

    framepeer::FakeApplicationPc pc(address, port, common.output);
    for (const std::string& line : common.script) {
        if (!pc.Apply(line, error))
            return Usage("bad script line: " + line + " (" + error + ")");
    }
    const int stop = peerprogram::StopDescriptor();
    // Started in the background of an interactive shell, the PC would be stopped by the terminal
    // ("Stopped (tty input)") at its first read of it, and serve nothing: ignored, that read
    // fails, and the PC reads no more lines from it and goes on.
    std::signal(SIGTTIN, SIG_IGN);
    if (pc.Run(stop, STDIN_FILENO) != 0) {
        std::cerr << "fake_application_pc: cannot listen on " << address << ":" << port << "\n";
        return 1;
    }
    return 0;
}
