#ifndef KNETOBJECTRS232LINUXSERIF_H
#define KNETOBJECTRS232LINUXSERIF_H

#include "net/KNetObject.h"
#include "probe/device/serif.h"
#include "util/KClock.h"

#include <cstdint>
#include <string>

// Messages to and from the timing board through the serial-interface daemon (probe/device/
// serif.h). The daemon's own header replaces the framework's message header: a message goes
// out as its message number, its reply-to number and its body, without its class number, and
// everything that comes back is a timing-board answer (KMessageTimingBoard2Controller_
// commandWithData), told apart from the others by its reply-to number.
//
// The object connects in its constructor. A refused or failed connection does not throw: the
// object exists, IsOpen is false and the calling thread's error tree holds the cause and 2600;
// the owner deletes it.
//
// Every call waits at most the serif client's limits for the daemon: sending takes the
// daemon's return message, receiving is one poll of the daemon. An answer that missed its wait
// is dropped when it comes, so that no later call takes it for its own; where order cannot
// tell a late answer from a call's own, the call fails (2613, 2617). A board message that came
// as the late answer of a poll is not lost: the next receive hands it over, before the next
// poll's. A daemon that stalls costs the calls it touches; the calls after it are in step.
//
// The daemon is told apart from one that is gone:
// - Calls that keep failing while the daemon answers (an answer lost for good, or a daemon
//   slower than the wait) give the stream up after SERIF_OUT_OF_STEP_MS: the object connects
//   anew at once, by itself, and the call fails as it would have; nothing else shows it but
//   GetConnectionNumber. The daemon takes the new connection for a new client: its messages are
//   numbered from the first again, and what the daemon had not yet sent on the old one went
//   with it. The board's messages kept from the old one are still handed over, first, as
//   answering none of the new one's messages: their reply-to numbers named the old one's.
// - A daemon that closed the connection, refuses the new one, or whose stream fell out of step
//   (a message cut short, one announcing more than the daemon may send, one longer than it
//   announced), and a daemon that has answered no call for kUselessMilliseconds, lose the
//   connection for good: IsConnectionLost is true from then on, every later call fails with
//   2618, whose text says what happened, and only a new object connects again.
//
// Not in the class registry: class number 26 keys the event log and forms the error codes.
class KNetObjectRS232LinuxSerif : public KNetObject {
public:
    static constexpr int kClassNumber = 26;

    static constexpr int kErrorConstructor = 2600;
    static constexpr int kErrorSocket = 2601;
    static constexpr int kErrorBind = 2602;
    static constexpr int kErrorPermissions = 2603;
    static constexpr int kErrorConnect = 2604;
    static constexpr int kErrorVersion = 2605;
    static constexpr int kErrorRefused = 2606;
    static constexpr int kErrorUnknown = 2607;
    static constexpr int kErrorSend = 2608;
    static constexpr int kErrorNullMessage = 2609;
    static constexpr int kErrorBodyTooLong = 2610;
    static constexpr int kErrorSendWrite = 2611;
    static constexpr int kErrorSendShortWrite = 2612;
    static constexpr int kErrorSendNoAnswer = 2613;
    static constexpr int kErrorReceive = 2614;
    static constexpr int kErrorReceiveWrongClass = 2615;
    static constexpr int kErrorReceiveWait = 2616;
    static constexpr int kErrorReceiveNoAnswer = 2617;
    static constexpr int kErrorClosed = 2618;

    // How long the daemon may answer no call, counted from the last call it answered or the
    // connection, before the connection is lost for good.
    static constexpr int kUselessMilliseconds = 20000;

    // Connects to the daemon of serial port 1.
    KNetObjectRS232LinuxSerif(int32_t sendBufferSize, int32_t maximumMessageLength);

    // Connects to the daemon listening on the given socket path. The waits for the daemon (its
    // accept reply, its answers, the rest of a begun message) are measured on the clock, which
    // must outlive the object.
    KNetObjectRS232LinuxSerif(int32_t sendBufferSize, int32_t maximumMessageLength, const std::string& daemonPath,
                              const KClock& clock = KClock::System());

    ~KNetObjectRS232LinuxSerif() override;

    bool IsOpen() const override { return connected_; }

    // Sends the message's body with the next message number, which the message then carries;
    // 0 or an error code. A body above the daemon's limit is refused before anything happens.
    int Send(KMessage* message) override;

    // The next board message: one that came late is handed over without a poll; otherwise the
    // daemon is polled once. 0 with message unchanged when the daemon has nothing; 0 with the
    // answer decoded into message, which is made when null and must otherwise be a
    // timing-board answer; or an error code.
    int Receive(KMessage*& message) override;

    // There is nothing to wait on between polls: returns 1 with ready false and no error entry.
    int WaitForIncomingData(bool& ready) override;

    // Whether the connection is lost for good (see above).
    bool IsConnectionLost() const override { return lost_; }

    // Which connection to the daemon the object is on: 1 for the one its constructor made, one
    // more for each it made anew by itself.
    uint32_t GetConnectionNumber() const { return connectionNumber_; }

    // The clock that the waits for the daemon are measured on from now on (see the
    // constructor), the time the daemon has answered no call counted anew on it. Not owned: it
    // must outlive the object.
    void SetClock(const KClock& clock)
    {
        stream_.clock = &clock;
        answered_ = clock.Now();
    }

private:
    void Connect(int descriptorOrCode);

    // What a serif call's result leaves: a stream given up while the daemon answers is
    // connected anew; one closed otherwise, or a daemon useless for too long, is lost.
    void AfterCall(int result);
    void ConnectAnew();
    void Lose(const std::string& reason);
    // 2618 as the root, its text saying why the connection is lost.
    int ReportLost(const char* method);
    const KClock& Clock() const { return *stream_.clock; }

    std::string daemonPath_;
    bool connected_ = false;
    int daemonSocket_ = -1;
    serif_stream stream_;
    bool lost_ = false;
    std::string lostReason_;
    KMillisecondStamp answered_;
    uint32_t connectionNumber_ = 1;
};

#endif
