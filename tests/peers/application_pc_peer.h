#ifndef APPLICATION_PC_PEER_H
#define APPLICATION_PC_PEER_H

// The application PC as the probe process meets it, written from the wire layout alone
// (peers/frame_peer.h has the framing): a TCP server on port 50012 that answers the probe
// process's connection request and lifetick requests, writes down everything it receives as
// readable lines, sends any of the PC's commands when told to, and can go silent or close.
//
// Messages from the probe process (bodies little-endian; a text is a 16-bit length and bytes):
//   455 requestConnection   text: <SerialNumber>S</SerialNumber><ProtocolVersion>V</ProtocolVersion>
//   435 probeConnected      text: XML document "Probe"
//   434 probeDisconnected   no body
//   432 buttonEvent         i16 button, i16 event
//   431 temperatureEvent    i16 sensor, i16 temperature
//   433 newTipNumber        u16 tip
//   430 probeAlarm          text: XML document "Alarm"
//   429 error               text: code 0xA7 text, entries joined by 0xA7
//   449 getLifetick         no body; answered with 450
//   448 lifetick            no body (the answer to the PC's 447)
// Messages of the PC:
//   454 replyToRequestConnection  text: <Probe><SerialNumberOk>S</SerialNumberOk><ProtocolOk>P</ProtocolOk></Probe>,
//                                 reply-to the request's message number
//   450 lifetick, 447 getLifetick no body
//   436 activateThreeColouredFeedbackLed u16; 437 setThreeColouredFeedbackLed u16;
//   438 setFeedbackLed 4 x i32; 439 setBeeper i32, u16 n, n x (i32, i32); 440 setSettings 7 x i32;
//   442 dumpLog text

#include "peers/peer_program_support.h"

#include <cstdint>
#include <map>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

namespace framepeer {

constexpr uint16_t kApplicationPcPort = 50012;

class FakeApplicationPc {
public:
    FakeApplicationPc(const std::string& address, uint16_t port, const peerprogram::Output& output);
    ~FakeApplicationPc();
    FakeApplicationPc(const FakeApplicationPc&) = delete;
    FakeApplicationPc& operator=(const FakeApplicationPc&) = delete;

    // One line of the script or of the commands on the command descriptor (the head of
    // fake_application_pc.cpp lists them); false with the reason when it is not understood.
    bool Apply(const std::string& line, std::string& error);

    // Listens and serves until the stop descriptor becomes readable or an exit line comes;
    // command lines are read from the command descriptor (-1: none). 0, or 1 when the port
    // cannot be opened.
    int Run(int stopDescriptor, int commandDescriptor);

    // For a test that serves the PC from its own thread: listens (false when the port cannot
    // be opened), then each Serve accepts, reads, answers and runs what is due, waiting for
    // nothing. The present connection's descriptor, -1 while there is none.
    bool Listen();
    void Serve();
    int GetConnectionDescriptor() const { return connection_; }

private:
    enum class Mode { Answer, Silent };

    // One of the PC's messages, built from a line.
    struct Message {
        uint16_t classNumber = 0;
        uint16_t replyTo = 0;
        std::string body;
    };

    void Accept();
    // Reads and floods as the connection's poll entry says it can.
    void ServeConnection(const pollfd& entry);
    void ReadConnection();
    void React(const std::string& frame);
    void ReactToRequest(uint16_t id, const std::string& text);
    void ReactToLifetickRequest(uint16_t id);
    void StartFlood(const Message& message);
    void AppendFloodBatch();
    // Writes as much of the flood as the connection takes without waiting.
    void Flood();
    // Writes what is left of a begun message, and ends the flood.
    void StopFlood();
    uint16_t NextMessageNumber();
    void CloseConnection(const std::string& why);
    // Sends one message; its number and the time just before it went out.
    bool SendFrame(uint16_t classNumber, uint16_t replyTo, const std::string& body, uint16_t& id, int64_t& time);
    bool BuildCommand(const std::vector<std::string>& words, const std::string& line, uint16_t& classNumber,
                      uint16_t& replyTo, std::string& body, std::string& error) const;
    // The same from the words of a send line after "send": NAME VALUES...
    bool BuildMessage(const std::string& text, Message& message, std::string& error) const;
    void RunDueActions();
    int MillisecondsToNextAction() const;

    const peerprogram::Output& output_;
    std::string address_;
    uint16_t port_;
    int listener_ = -1;
    int connection_ = -1;
    std::string received_;
    bool exit_ = false;

    // Settings, from the script or a command, for every connection.
    int64_t requiredProtocol_ = -1;
    int64_t serialOk_ = 1;
    Mode requestMode_ = Mode::Answer;
    // The message (NAME VALUES..., as in a send line) that answers connection requests in place
    // of the reply ("": the reply).
    std::string requestAnswer_;
    Mode lifetickMode_ = Mode::Answer;
    std::map<uint16_t, int64_t> closeOn_;
    std::vector<std::pair<int64_t, std::string>> afterAccepted_;

    // The present connection's.
    bool silent_ = false;
    uint16_t messageNumber_ = 1;
    std::vector<std::pair<int64_t, std::string>> due_;
    // The message a flood sends again and again (its frame, numbered as it goes out), the bytes
    // of it not yet written, and how many it has sent.
    bool flooding_ = false;
    std::string floodFrame_;
    std::string floodOut_;
    int64_t floodSent_ = 0;
};

}

#endif
