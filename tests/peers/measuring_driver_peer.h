#ifndef MEASURING_DRIVER_PEER_H
#define MEASURING_DRIVER_PEER_H

// The measuring driver as the client API meets it, written from the wire layouts alone
// (peers/frame_peer.h):
//
//   - its configuration service, a member of the group 225.0.0.37 on UDP port 10000, answers
//     every driverAlive (class 342, no body) with an acknowledgement (class 340, no body)
//     whose reply-to number is the query's message number, sent to the query's sender, and
//     takes a registerWithDriver (class 341, a driver system-information record) silently;
//   - its command connection (TCP port 50010) sends serverID (293) when it accepts a client,
//     reads the commands (270 to 289, 1290) and answers each by a script: by default an
//     acknowledgement (294) to every command that waits, ConnectedDevices (292) and Status
//     (297) to getDevicesAndStatus (281), whose ConnectedDevices it expects acknowledged with
//     284 naming that message, and numberOfBufferedCycles (299) to 286;
//   - its data connection (TCP port 50011) carries the cycles (measuring_driver_cycles.h) in
//     the layout of the last InitialiseDriver (271): one CycleData (295) per nextCycle (279),
//     sent before the command is answered unless its steps send it (or refuse the command with an
//     Error that answers it, or lose the cycle: then none); after startStream (275) one
//     per cycle period (or a burst) until stopStream (276) or an invalid cycle (unless told to
//     stream on); and, for getBufferedCycleData (287), one cycleDataBuffer (300) per controller
//     of the cycles it buffered.
//
// What it sees and does is reported as readable lines, one per event, that begin with the
// connection's name ("config", "command", "data"); a received command reads
//   command received 277 shutdown #5 reply-to 0 body 03000700: argument 3 server 7
// with the body in hexadecimal ("-" when empty) and its fields as the layout gives them.
//
// The program measuring_driver runs it by hand (its options are those of
// ParseMeasuringDriverOptions); tests run it as the body of a PeerProcess, which reports each
// line as a tagged report 'L' and stops the driver by closing the command channel, or serve it
// from their own thread on a time they give (SteppedMeasuringDriver).

#include "peers/frame_peer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace framepeer {

constexpr uint16_t kDriverCommandPort = 50010;
constexpr uint16_t kDriverDataPort = 50011;
constexpr uint16_t kDefaultServerID = 7;

// A controller that ConnectedDevices reports, with its one camera when bit 0 of the mask is
// set, and the states that Status reports for both.
struct DriverController {
    std::string serial = "C1001";
    std::string ipAddress = "192.0.2.11";
    uint16_t cameraMask = 1;
    std::string cameraSerial = "K2001";
    std::string cameraIpAddress = "192.0.2.21";
    uint16_t controllerState = 2;
    uint16_t cameraState = 2;
};

// One thing the driver does in answer to a command. The last message that a list of steps
// sends answers the command: its reply-to number is the command's number; the messages before
// it carry 0.
struct DriverStep {
    enum Kind {
        Acknowledge,      // "ack": acknowledgement (294)
        BodyAcknowledge,  // "ack:body": an acknowledgement with two bytes of body, which it has none of
        OtherReply,       // "other": an acknowledgement whose reply-to names another number
        Later,            // "late:MS": the following steps MS milliseconds later
        Silent,           // "silent": nothing
        Error,            // "error:CODE=TEXT;CODE=TEXT": Error (291), entries joined by 0xA7
        ErrorText,        // "errortext:TEXT": Error with a text that holds no entry
        Devices,          // "devices": ConnectedDevices (292); "devices:no-camera": without cameras;
                          // "devices:N": only the first N controllers
        CutDevices,       // "devices:cut": ConnectedDevices whose record is cut short
        Status,           // "status" (the controllers' states) or "status:C/K;C/K" (pairs given)
        Settings,         // "settings": deviceSettings (290)
        BufferSize,       // "buffersize:N": bufferSize (298)
        BufferedCycles,   // "buffered:N": numberOfBufferedCycles (299)
        Reset,            // "reset": the connection is reset (RST)
        Close,            // "close": the connection is closed
        ClearReceiveBuffer,  // "clear:K": K cycles on the data connection, then clearReceiveBuffer
                             // (296) naming the last of them
        Cycle,            // "cycle": the cycle a nextCycle asks for, here instead of before the steps;
                          // numbered when the command comes, and nothing on the data connection
                          // goes out before it
        SplitCycle,       // "splitcycle:MS": the same in two pieces, the second MS milliseconds later
        Cycles,           // "cycles:K": K cycles more on the data connection, which nothing asked for
        Notice,           // "notice:N": clearReceiveBuffer (296) naming cycle N
        LostCycle,        // "lost": the nextCycle's cycle is numbered and never sent
        DataStray,        // "stray:status" or "stray:unknown": a Status (297) of the controllers'
                          // states, or a message of a class nobody knows (9999), on the data
                          // connection at once, ahead of what it holds
        Stall,            // "stall:MS": the data connection holds what it sends from this command
                          // on, a nextCycle's cycle first, for MS milliseconds, then sends it all
        Invalid,          // "invalid": the nextCycle's cycle carries the invalid mark
        Flood,            // "flood:N": Status messages (297, reply-to 0) without pause on the command
                          // connection, as fast as it takes them, N of them (0: until the client
                          // goes); commands are still read and answered, behind what went before
    };
    Kind kind = Acknowledge;
    uint32_t value = 0;
    std::string text;
};

struct DriverScript {
    // Configuration service. Each answer is an acknowledgement sent from a local address
    // ("" for the service's own socket) after a delay; strays are datagrams sent from
    // 127.0.0.9 to the querying port before the answers: "ack-other" (340 answering another number),
    // "ack-body" (340 with a body), "server-id" (293), "short" (4 bytes), "lying-length" (a
    // header that claims more than comes), "unknown-class" (class 9999).
    struct Answer {
        std::string fromAddress;
        int delayMs = 0;
    };
    bool configService = true;
    std::vector<Answer> answers {Answer {}};
    std::vector<std::string> strays;

    // Command and data connections.
    bool connections = true;
    std::string listenAddress = "0.0.0.0";
    uint16_t commandPort = kDriverCommandPort;
    uint16_t dataPort = kDriverDataPort;
    bool sendServerID = true;
    uint16_t serverID = kDefaultServerID;
    std::vector<DriverController> controllers {DriverController {}};
    // The controller count that ConnectedDevices states; -1 for the number of controllers.
    int32_t reportedControllers = -1;
    uint32_t bufferedCycles = 0;
    // Cycles: the number of the cycle sent with the invalid flag (0: none); the number of the
    // cycle whose header says total length 5, shorter than a header (0: none); the number of
    // the cycle whose header says more than its frame holds (0: none), and what it says (0: one
    // byte more than the frame); a stream of that many cycles sent at once instead of one per
    // cycle period (0: a stream until stopped);
    // a fault in the batches, in those of every getBufferedCycleData: "foreign" (an
    // acknowledgement in place of controller 0's), "index" (controller 0's names controller 7),
    // "oversize" (controller 0's holds one cycle more than a batch holds), "size" (controller 0's
    // cycles are 4 bytes longer than the layout's, each followed by 4 bytes of 0xEE, as many as a
    // batch holds); in those of the driver's first getBufferedCycleData alone: "late" (the last
    // controller's comes batchLateMs after the others), "lost" (the last controller's is never
    // sent).
    uint32_t invalidCycle = 0;
    uint32_t shortFrameCycle = 0;
    uint32_t longFrameCycle = 0;
    uint16_t longFrameTotal = 0;
    uint32_t streamBurst = 0;
    // Whether a stream goes on after its invalid cycle.
    bool streamAfterInvalid = false;
    // The number of the first cycle polled or streamed (numbers go on modulo 16 bits).
    uint16_t firstCycle = 1;
    // From the n-th nextCycle on (0: never), for a time, every nextCycle is acknowledged at once
    // and its cycle sent that many milliseconds later.
    struct LateSpell {
        uint32_t first = 0;
        uint32_t durationMs = 0;
        uint32_t lateMs = 0;
    };
    LateSpell lateSpell;
    // The cycle (0: none) sent with a fault in its place: "foreign" (an acknowledgement), "unknown"
    // (a message of class 9999), "cut" (a CycleData whose body is half the cycle's, as its
    // header says), "batch" (a cycleDataBuffer of one cycle of 2 bytes).
    uint32_t faultCycle = 0;
    std::string cycleFault;
    std::string batchFault;
    uint32_t batchLateMs = 0;
    // The number of the buffered cycle sent as an all-zero share of every controller, wherever
    // its batch puts it (0: none).
    uint32_t zeroBufferedCycle = 0;
    // The markers (and exposures) that polled and streamed cycles carry, whatever
    // InitialiseDriver asked for; -1: as it asked. Batches keep the layout it asked for.
    int32_t cycleMarkers = -1;
    // Steps per command class number, in place of the defaults; steps for the n-th command of a
    // class (counted from 1 on every connection, or over all connections together), in place of
    // those; steps after the server ID.
    std::map<uint16_t, std::vector<DriverStep>> onCommand;
    std::map<std::pair<uint16_t, uint32_t>, std::vector<DriverStep>> onNthCommand;
    bool countAcrossConnections = false;
    std::vector<DriverStep> onConnect;

    // 0: until stopped.
    int runForMs = 0;
};

// Parses one step list ("late:200,ack"); false with a message.
bool ParseDriverSteps(const std::string& text, std::vector<DriverStep>& steps, std::string& error);

// The options of the program measuring_driver (see there); false with a message.
bool ParseMeasuringDriverOptions(const std::vector<std::string>& arguments, DriverScript& script,
                                 std::string& error);

// Runs the driver until the stop descriptor is readable or closed (-1: never), or the run
// time is over; each line goes to report. 0, or a code when a socket could not be set up.
int RunMeasuringDriver(const DriverScript& script, int stopDescriptor,
                       const std::function<void(const std::string&)>& report);

// As the body of a PeerProcess (descriptor -1): lines as tagged reports 'L'.
PeerProcess::Body MeasuringDriverBody(const DriverScript& script);

class MeasuringDriver;

// The driver served from the caller's thread on the caller's time, in milliseconds that never go
// back, for a test that plans the driver's timing on a clock it moves itself: Serve takes what
// has come on the driver's sockets and does what is due by that time, waiting for nothing unless
// asked to. Its connections send each write at once.
class SteppedMeasuringDriver {
public:
    SteppedMeasuringDriver(const DriverScript& script, std::function<int64_t()> now,
                           std::function<void(const std::string&)> report);
    ~SteppedMeasuringDriver();
    SteppedMeasuringDriver(const SteppedMeasuringDriver&) = delete;
    SteppedMeasuringDriver& operator=(const SteppedMeasuringDriver&) = delete;

    // Opens the configuration service and the listeners; 0 or a code.
    int Listen();

    // Takes what has come and does what is due; when nothing has come, waits up to the
    // milliseconds of the system's time for something to.
    void Serve(int waitMs = 0);

    // When the next step the driver scheduled (a late answer, a cycle, a stream's) is due, if
    // it scheduled one; while it floods, now.
    std::optional<int64_t> NextDue() const;

    // Whether it floods the command connection: what it writes there is never all on the other
    // side, as it writes more whenever there is room.
    bool Floods() const;

    // The descriptors of the connections accepted last and of the configuration service; -1
    // without.
    int CommandDescriptor() const;
    int DataDescriptor() const;
    int ConfigDescriptor() const;

private:
    DriverScript script_;
    std::unique_ptr<MeasuringDriver> driver_;
};

}

#endif
