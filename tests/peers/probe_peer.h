#ifndef PROBE_PEER_H
#define PROBE_PEER_H

// A touch probe on a strober port of the fake timing board, written from the probe's byte
// protocol alone (nothing of the framework):
//
//   - a command is one byte; 42 (beeper frequency) and 46 (beep) are followed by a data byte;
//   - the probe answers each command with the command's fixed number of answer bytes and one
//     status byte: 1, 2 (software version), 16, 17 (serial number, high and low byte), 19
//     (broken LED), 32 (buttons) and 34 (tip times ten) one byte; 26 to 29 (temperature of
//     sensor 0 to 3: a signed whole part and 256ths, 0x80 0x00 for no value) two; 103 (LED
//     status) three; 3 (reset error, which clears the status), 40 to 46 and 48 to 55 none;
//   - the status byte is 0, or the condition the probe reports until it is reset; the wireless
//     kit answers 0xE0 (and zero bytes) for a probe it cannot reach; an unknown command gets
//     0xBF;
//   - an answer held back (a late line) goes out just before the next answer the probe gives, or
//     so many milliseconds after its command (a late line with a time) on the probe's clock, and
//     never after an answer the probe gave later.
//
// Every command it receives is written to the log as one line and kept in Received(). What the
// probe shows (its LEDs, its three-coloured LED, its beeper) is what the commands it took made
// it, read with Showing() and written to the log as a line "probe shows ..." whenever it
// changes. A command is taken when the probe answers it, also when the answer is held back; one
// it leaves unanswered (unplugged, on another port, muted, dropped), or that the wireless kit
// answers for it, changes nothing. What it shows stays through unplug, plug and a new serial
// number: only commands change it.

#include "peers/serif_peer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace serifpeer {

// What the probe shows. A probe shows nothing until a command tells it otherwise.
struct ProbeShows {
    bool acquisitionLed = false;     // 48 on, 49 off
    bool exteriorLed = false;        // 50 on, 51 off
    std::string colour = "off";      // the three-coloured LED: 52 red, 53 green, 54 orange, 55 off
    bool beeper = false;             // 40 on, 41 off
    int frequency = -1;              // the data byte of the last 42; -1 before one
    int volume = -1;                 // 43, 44, 45: 0, 1, 2; -1 before one
    int beep = -1;                   // the data byte of the last 46 it played; -1 before one

    // "acquisition=on exterior=off colour=green beeper=off frequency=20 volume=2 beep=21", a
    // value never set as "none".
    std::string Text() const;
    bool operator==(const ProbeShows& other) const { return Text() == other.Text(); }
    bool operator!=(const ProbeShows& other) const { return !(*this == other); }
};

class FakeProbe : public StroberDevice {
public:
    explicit FakeProbe(std::ostream& log);

    // Applies one "probe ..." line (see fake_serif_daemon.cpp); false with the reason when it
    // is not understood, leaving the probe as it was.
    bool Apply(const std::string& line, std::string& reason);

    // The probe's clock in milliseconds, for the answers it gives so long after their command;
    // without one, such an answer goes with the next answer the probe gives.
    void SetTimeSource(std::function<int64_t()> now) { now_ = std::move(now); }

    void Configure(int port, uint8_t configuration) override;
    std::vector<StroberAnswer> Receive(int port, const std::string& bytes) override;
    std::vector<std::pair<int, StroberAnswer>> Due() override;

    // Every command received, in order: "COMMAND" or "COMMAND DATA", in decimal.
    const std::vector<std::string>& Received() const { return received_; }

    // What the commands the probe took made it show.
    const ProbeShows& Showing() const { return shows_; }

private:
    // The probe took the command (with its data byte, where it has one): what it shows
    // changes, and a line says so when it did.
    void CarryOut(uint8_t command, int data);
    // The answer bytes of a known command; false for an unknown one.
    bool AnswerBytes(uint8_t command, std::string& bytes) const;
    // Whether one of the next commands (of this byte) that the counts name is this one (and
    // counts it).
    static bool Take(std::map<int, long>& counts, uint8_t command);
    // Whether one of the next commands of a set of bytes that a drop line names is this one (and
    // counts it).
    bool TakeOfAny(uint8_t command);
    // Applies the lines waiting for this command, in their order.
    void ApplyOnCommand(uint8_t command);
    // Whether a hiccup line leaves this command unanswered (and counts it).
    bool Hiccup(uint8_t command);

    std::ostream& log_;
    uint16_t serial_ = 2345;
    uint8_t version_[2] = {2, 9};
    uint8_t buttons_ = 0;
    uint8_t tipAnswer_ = 30;
    std::array<std::string, 4> temperatures_;
    uint8_t brokenLed_ = 0;
    std::string ledStatus_ = std::string(3, '\0');
    uint8_t status_ = 0;
    bool wirelessDown_ = false;
    bool plugged_ = true;
    int port_ = 0;                                  // 0: answers on every port
    std::set<uint8_t> muted_;
    std::map<int, long> drops_;                     // command (-1: any) -> receptions to ignore
    std::vector<std::pair<std::set<uint8_t>, long>> dropsOfAny_;   // commands -> receptions of any to ignore
    std::map<int, long> kitAnswers_;                // command (-1: any) -> receptions the kit answers
    // A hiccup in a pattern: the first send of every N-th new command of these bytes dropped.
    std::set<uint8_t> patternCommands_;
    long patternEvery_ = 0;
    long patternNew_ = 0;
    int patternLast_ = -1;
    // Hiccups at random: one send in N of these bytes dropped, never three in a row.
    std::set<uint8_t> randomCommands_;
    long randomOneIn_ = 0;
    int randomInARow_ = 0;
    std::mt19937 random_;
    std::vector<std::pair<uint8_t, std::string>> onCommand_;   // command -> probe line it brings
    std::map<uint8_t, std::string> answers_;        // answers given instead of the probe's own
    std::multiset<uint8_t> late_;                   // commands whose next answer is held back
    std::multimap<uint8_t, int64_t> lateBy_;        // commands whose next answer comes so late (ms)
    // Answers held back, in order, each with its port and the moment it is due (-1: with the
    // next answer the probe gives).
    struct Held {
        int port;
        int64_t due;
        StroberAnswer answer;
    };
    std::vector<Held> held_;
    std::function<int64_t()> now_;
    std::vector<std::string> received_;
    ProbeShows shows_;
};

}

#endif
