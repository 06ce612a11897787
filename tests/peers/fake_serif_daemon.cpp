// The serial-interface daemon with a timing board behind it, for tests and for the simulated
// installation (peers/serif_peer.h has the protocol).
//
//   fake_serif_daemon [--socket PATH] [--script FILE] [-e LINE]... [--stdin] [--time]
//
// --time puts the monotonic clock in ms ("[MS] ") before each line it writes, so that a test can
// measure from the daemon's own events.
// PATH is the unix socket to listen on ("/tmp/serif" by default). The script lines (from the
// file, then each -e, in order) change the behaviour:
//
//   accept normal|refuse|short|none|close   the accept reply: "1 0" (normal), "1 1" (refuse),
//                                           4 bytes then close (short), none at all (none),
//                                           or closing at once (close)
//   return normal|silent|oversize           the return message of every command: as usual,
//                                           never, or with a body of 241 bytes
//   return silent OPCODE                    no return message for this opcode
//   return late OPCODE                      the return message of the next command with this
//                                           opcode is held back until the client's next
//                                           message and sent ahead of its answer
//   poll normal|silent|oversize             the answer to every poll, the same way
//   poll late                               the answer to the next poll is held back the same
//                                           way (once per line)
//   once return lost|oversize               the next return message is never sent, or
//                                           carries a body of 241 bytes (once per line; the
//                                           lines take their turns)
//   once poll oversize|cut|short            the next answer to a poll carries a body of 241
//                                           bytes, or stops after 10 bytes of its header (the
//                                           rest never comes), or, the next that delivers a
//                                           message, says its body is one byte shorter than
//                                           it is
//   die-on OPCODE                           exit with code 3 when this command arrives,
//                                           before its return message (a daemon that dies
//                                           mid-exchange)
//   trickle [PAUSE_MS]                      write every message in pieces (7 of 3 bytes, then
//                                           the rest), PAUSE_MS (1) apart
//   deliver MSG_ID REPLY_ID [HEX]           a message for the first polls, as given
//   hold answers [COUNT...]                 every answer (return message or answer to a poll)
//                                           is held back, in order, until released: when the
//                                           client's i-th message (polls and commands) comes,
//                                           the i-th COUNT of the oldest held go out, that
//                                           message's own answers the newest; past the last
//                                           COUNT every answer goes out at once. A client
//                                           that closes takes the held answers with it
//   stall MS                                no answer (return message or answer to a poll)
//                                           goes out for MS ms from the start; then every
//                                           answer owed goes, in order, and the daemon
//                                           answers in time again. Messages are taken all the
//                                           while, and the board and the probe act on them
//   stall MS after N                        the same from the client's N-th message on (that
//                                           message is the first left unanswered)
//   late MS FOR_MS                          for FOR_MS ms from the start, every answer goes
//                                           out MS ms after the message it answers, none
//                                           overtaking another; then answers are in time
//                                           again. A client that closes takes the answers
//                                           held for a stall or a late spell with it; a stall
//                                           goes on for the next client
//   board device-id N | serial N            the board's identity (12345, 4711)
//   board core-version A.B                  its core code version (1.4)
//   board extension-version A.B             its extension code version (1.8)
//   board query-byte N                      the answer to the byte query (0)
//   board refuse OPCODE WORD                answer this opcode with WORD (an error number 3-11)
//   board mute OPCODE                       never answer this opcode
//   board stray OPCODE                      first send an error answer (3) to another message
//                                           number
//   board slow OPCODE POLLS                 answer the next POLLS polls after this opcode
//                                           with nothing, then deliver its answers
//   strober echo                            the probe echoes what it is sent
//   strober chunk N                         the probe's answers go out N bytes per message
//   strober reply STATUS [HEX]              the probe's answer to the next strober send
//
// Probe lines put a fake touch probe (peers/probe_peer.h) on the strober ports instead of the
// scripted strober answers above (the two do not go together). Its defaults are a Nimbar with
// serial number 2345, software 2.9, tip 3, no button pressed, every sensor at 25.5 degrees and
// status 0:
//
//   probe serial N                          the serial number (1000-1999 Brevis, 2000-3999
//                                           Nimbar)
//   probe version A.B                       the software version
//   probe buttons MASK | press I | release I   the pressed buttons (bit I = button I)
//   probe tip N                             the tip number, answered as N x 10 (0-25)
//   probe temperature S DEGREES|none        sensor S (0-3), or a sensor without a value
//   probe broken-led N                      the answer to the broken-LED question (0)
//   probe led-status HEX                    the 3 bytes of the LED status (000000)
//   probe status N                          the status byte of every answer until the probe
//                                           gets the reset-error command (3)
//   probe wireless down|up                  the wireless kit answers for an absent probe:
//                                           status 0xE0 and zero bytes
//   probe wireless down N [COMMAND]         the kit answers so for the next N commands (of
//                                           that byte) only
//   probe answer COMMAND HEX                these bytes (any number) answer COMMAND instead
//   probe late COMMAND [MS]                 hold the next answer to COMMAND back and send it
//                                           just before the next answer the probe gives, or
//                                           MS ms after the command if that comes first
//                                           (once per line)
//   probe mute COMMAND                      never answer COMMAND
//   probe unmute COMMAND                    answer COMMAND again
//   probe drop N [COMMAND...]               leave the next N commands (of that byte, or of
//                                           any of these bytes counted together) unanswered
//   probe hiccup N COMMAND...               leave the first send of every N-th new command
//                                           of these bytes unanswered, a send being new when
//                                           its byte is not that of the last of them (so the
//                                           command sent again is answered); N 0 stops it
//   probe hiccups N SEED COMMAND...         leave each send of these bytes unanswered with a
//                                           chance of one in N, drawn from SEED, never three
//                                           in a row; N 0 stops it
//   probe on COMMAND LINE...                when COMMAND next comes, the probe line (without
//                                           its "probe") applies first: another probe swapped
//                                           in mid-exchange ("probe on 46 serial 3001")
//   probe unplug | probe plug               the probe is gone (nothing answers) or back (its
//                                           status cleared)
//   probe port P|any                        the probe hangs on strober port P (1-3) only
//   at MS LINE                              apply the probe line MS ms after the daemon starts
//                                           listening
//   at connect+MS LINE                      apply the probe line MS ms after each client
//                                           connects (a press shown to a client however late
//                                           it comes)
//
// With --stdin, probe lines, "once" lines and stall and late lines read from standard input
// while the daemon runs are applied as they come (a test presses a button, unplugs the probe,
// spoils an answer or stalls the daemon mid-run), and so are
//
//   count                                   write the polls and the commands taken so far
//   release held                            send the answers held back (return late, poll
//                                           late, hold answers) now, before the client's next
//                                           message
//   release N                               send the N oldest of them now
//   stall MS | stall MS after N | late MS FOR_MS   as above, from the moment the line comes
//
// Output, one line per event, flushed at once:
//
//   listening PATH
//   client connected | client connected without accept reply | client refused |
//     client refused: another client is connected | client given a short accept reply |
//     client closed at once | client closed
//   command id=N reply=N opcode=N data=HEX          a message from the client
//   command out of turn id=N expected=N             its number is not the one a client
//                                                   gives next on this connection (from 2)
//   return withheld id=N | return lost id=N | return oversize id=N
//   answer reply=N word=N data=HEX                  the board queues an answer
//   board mute opcode=N | board slow opcode=N polls=N
//   strober-config port=P byte=N
//   strober-send port=P bytes=HEX
//   strober-data port=P status=N bytes=HEX          the probe answers
//   probe command=N [data=N] port=P answer=HEX status=N [held] | ... silent | ... incomplete
//                                                   the fake probe receives a command
//   probe shows acquisition=on|off exterior=on|off colour=off|green|orange|red beeper=on|off
//     frequency=N|none volume=N|none beep=N|none    what the probe shows changed: a command
//                                                   it took switched an LED or the beeper, set
//                                                   the frequency (42's data byte) or the
//                                                   volume (0-2), or played beeps (46's data
//                                                   byte)
//   applied LINE | refused LINE: REASON             a line given while running
//   applied LINE on command=N                       a probe on line came to apply
//   delivered id=N reply=N data=HEX                 a poll takes a queued message
//   poll unanswered | poll answered oversize id=N | poll answer cut id=N after 10 bytes |
//     poll answer short id=N length=N data=HEX
//   poll answered empty, answer due in N polls      a slow answer is held back
//   count polls=N commands=N                        the answer to count
//   return held id=N | poll answer held id=N reply=N  an answer held back
//   held answer sent                                one went out
//   stall begins for N ms                           a stall after N messages begins
//   late answer sent                                an answer held by a stall or a late
//                                                   spell went out
//   message N released=N held=N                     after each message while answers are held
//                                                   (messages counted from 1, polls and commands)
//   malformed length=N                              the client's message was too long
//   died on opcode=N
//   exit                                            after SIGTERM or SIGINT
//
// Exit codes: 0 after SIGTERM or SIGINT, and after --help (the usage); 1 when the socket cannot
// be opened, 2 for a bad argument or script line, 3 after die-on.

#include "peers/peer_program_support.h"
#include "peers/probe_peer.h"
#include "peers/serif_peer.h"

#include <chrono>
#include <climits>
#include <ctime>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace {

void OnSignal(int)
{
    serifpeer::FakeSerifDaemon::Stop();
}

const char* const kUsage = "usage: fake_serif_daemon [--socket PATH] [--script FILE] [-e LINE]... [--stdin] [--time]\n";

int Usage(const std::string& reason)
{
    std::cerr << "fake_serif_daemon: " << reason << "\n" << kUsage;
    return 2;
}

std::string FirstWord(const std::string& line)
{
    std::istringstream words(line);
    std::string word;
    words >> word;
    return word;
}

// Standard output with the monotonic clock's milliseconds before each line.
class StampedLines : public std::streambuf {
public:
    explicit StampedLines(std::streambuf* out) : out_(out) {}
    std::streambuf* Plain() const { return out_; }

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        if (lineStart_) {
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const std::string stamp = "[" + std::to_string(static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000) + "] ";
            out_->sputn(stamp.data(), static_cast<std::streamsize>(stamp.size()));
        }
        lineStart_ = c == '\n';
        return out_->sputc(static_cast<char>(c));
    }
    int sync() override { return out_->pubsync(); }

private:
    std::streambuf* out_;
    bool lineStart_ = true;
};

// The script as the lines give it, with the probe's lines and the timed lines apart.
struct Setup {
    serifpeer::DaemonScript script;
    serifpeer::ScriptedStroberDevice scripted;
    serifpeer::FakeProbe probe {std::cout};
    bool withProbe = false;
    bool withStrober = false;
    std::vector<std::pair<int, std::string>> timed;
    std::vector<std::pair<int, std::string>> afterConnection;

    bool Apply(const std::string& line, std::string& reason)
    {
        const std::string verb = FirstWord(line);
        if (verb == "at") {
            std::istringstream words(line);
            std::string at;
            std::string when;
            std::string rest;
            words >> at >> when;
            std::getline(words >> std::ws, rest);
            const std::string kConnect = "connect+";
            const bool fromConnection = when.compare(0, kConnect.size(), kConnect) == 0;
            if (fromConnection)
                when.erase(0, kConnect.size());
            char* end = nullptr;
            const long milliseconds = std::strtol(when.c_str(), &end, 10);
            // The line must make sense now, not only when it is due.
            std::ostringstream quiet;
            serifpeer::FakeProbe check(quiet);
            if (when.empty() || *end != '\0' || milliseconds < 0 || milliseconds > INT_MAX || !check.Apply(rest, reason)) {
                reason = "not understood: " + line;
                return false;
            }
            withProbe = true;
            (fromConnection ? afterConnection : timed).emplace_back(static_cast<int>(milliseconds), rest);
            return true;
        }
        if (verb == "probe") {
            withProbe = true;
            return probe.Apply(line, reason);
        }
        if (verb == "strober")
            withStrober = true;
        return serifpeer::ApplyScriptLine(line, script, scripted, reason);
    }
};

}

int main(int argc, char** argv)
{
    std::string socketPath = serifpeer::kDefaultSocketPath;
    Setup setup;
    bool readInput = false;
    std::string reason;
    StampedLines stamped(std::cout.rdbuf());

    peerprogram::OptionLine options(argc, argv);
    while (options.Next()) {
        std::string value;
        if (options.Is("--help") || options.Is("-h")) {
            std::cout << kUsage;
            return 0;
        }
        if (options.Is("--stdin")) {
            readInput = true;
        } else if (options.Is("--time")) {
            std::cout.rdbuf(&stamped);
        } else if (options.Takes("--socket", value)) {
            socketPath = value;
        } else if (options.Takes("--script", value)) {
            std::ifstream file(value);
            if (!file)
                return Usage("cannot read " + value);
            for (std::string line; std::getline(file, line);)
                if (!setup.Apply(line, reason))
                    return Usage(reason);
        } else if (options.Takes("-e", value)) {
            if (!setup.Apply(value, reason))
                return Usage(reason);
        } else {
            options.Unknown();
        }
    }
    if (options.Failed())
        return Usage(options.Error());
    if (setup.withProbe && setup.withStrober)
        return Usage("strober lines and probe lines do not go together");

    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    // Started in the background of an interactive shell with --stdin, the daemon would be stopped
    // by the terminal at its first read of it; ignored, that read fails and it reads no more.
    std::signal(SIGTTIN, SIG_IGN);
    serifpeer::StroberDevice& device = setup.withProbe ? static_cast<serifpeer::StroberDevice&>(setup.probe)
                                                       : static_cast<serifpeer::StroberDevice&>(setup.scripted);
    serifpeer::FakeSerifDaemon daemon(socketPath, setup.script, device, std::cout);
    // The probe's late answers go on the daemon's clock.
    setup.probe.SetTimeSource([] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    });
    daemon.SetLineHandler([&](const std::string& line, std::string& why) {
        if (!setup.withProbe || FirstWord(line) != "probe") {
            why = "only probe, once, stall and late lines change while running, and probe lines only with a probe";
            return false;
        }
        return setup.probe.Apply(line, why);
    });
    for (const auto& timed : setup.timed)
        daemon.AddTimedLine(timed.first, timed.second);
    for (const auto& timed : setup.afterConnection)
        daemon.AddConnectionTimedLine(timed.first, timed.second);
    if (readInput)
        daemon.WatchInput(STDIN_FILENO);
    std::streambuf* const plain = stamped.Plain();
    const int result = daemon.Run();
    std::cout.rdbuf(plain);
    return result;
}
