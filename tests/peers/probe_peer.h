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
//   - an answer held back (a late line) goes out just before the next answer the probe gives.
//
// Every command it receives is written to the log as one line and kept in Received().

#include "peers/serif_peer.h"

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace serifpeer {

class FakeProbe : public StroberDevice {
public:
    explicit FakeProbe(std::ostream& log);

    // Applies one "probe ..." line (see fake_serif_daemon.cpp); false with the reason when it
    // is not understood, leaving the probe as it was.
    bool Apply(const std::string& line, std::string& reason);

    void Configure(int port, uint8_t configuration) override;
    std::vector<StroberAnswer> Receive(int port, const std::string& bytes) override;

    // Every command received, in order: "COMMAND" or "COMMAND DATA", in decimal.
    const std::vector<std::string>& Received() const { return received_; }

private:
    // The answer bytes of a known command; false for an unknown one.
    bool AnswerBytes(uint8_t command, std::string& bytes) const;
    // Whether one of the next commands (of this byte) that the counts name is this one (and
    // counts it).
    static bool Take(std::map<int, long>& counts, uint8_t command);
    // Applies the lines waiting for this command, in their order.
    void ApplyOnCommand(uint8_t command);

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
    std::map<int, long> kitAnswers_;                // command (-1: any) -> receptions the kit answers
    std::vector<std::pair<uint8_t, std::string>> onCommand_;   // command -> probe line it brings
    std::map<uint8_t, std::string> answers_;        // answers given instead of the probe's own
    std::multiset<uint8_t> late_;                   // commands whose next answer is held back
    std::vector<StroberAnswer> held_;               // answers held back, in order
    std::vector<std::string> received_;
};

}

#endif
