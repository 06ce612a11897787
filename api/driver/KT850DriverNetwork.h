#ifndef KT850DRIVERNETWORK_H
#define KT850DRIVERNETWORK_H

#include "net/KPendingReplyList.h"
#include "object/KAnyObject.h"
#include "util/KClock.h"

#include <cstdint>
#include <memory>

class KMessage;
class KNetObjectEthernetUDP;

// The driver proxy's side of the measuring drivers' configuration service: the datagram
// connection to the service's group and the wait for the answers to a query sent on it.
//
// Anyone can send a datagram to the connection's port, so the wait takes only the service's
// acknowledgements from it, and only an acknowledgement that answers this object's latest
// driverAlive counts: everything else (a datagram that does not decode, a message of another
// class, a stray acknowledgement) is dropped and the wait goes on. The wait blocks on the socket
// between datagrams and reads every datagram that has come before it blocks again, so that what
// comes costs only its reading.
//
// The connection is kept from one search to the next, and what anyone sends to it meanwhile
// waits in its socket: a socket whose buffer is full drops the answer of a driver that answers at
// once. So a search drops what waits before it asks (DropWaitingDatagrams), and the socket is
// given a larger buffer where the system allows it (kConfigReceiveBufferBytes).
//
// Not in the class registry. Time limits are read from the system clock unless a test hands
// in another (SetClock).
class KT850DriverNetwork : public KAnyObject {
public:
    static constexpr int kClassNumber = 351;
    static constexpr int kErrorReactToAllPendingEventsOnConfigConnection = 35100;
    static constexpr int kErrorWaitForReplyOnConfigConnection = 35101;

    static constexpr const char* kConfigServiceGroup = "225.0.0.37";
    static constexpr uint16_t kConfigServicePort = 10000;

    // The receive buffer asked for the configuration connection. Linux gives a process no more
    // than net.core.rmem_max (212,992 bytes unless raised: about 280 small datagrams); Windows
    // gives what is asked.
    static constexpr int kConfigReceiveBufferBytes = 1 << 20;
    // The most datagrams DropWaitingDatagrams reads: more than any buffer of the size asked for
    // holds of a flood of small datagrams on Linux, so that it empties one, and a bound where a
    // sender keeps it from ever being empty.
    static constexpr int kDatagramsDroppedBeforeQuery = 4096;

    KT850DriverNetwork();
    ~KT850DriverNetwork() override;
    KT850DriverNetwork(const KT850DriverNetwork&) = delete;
    KT850DriverNetwork& operator=(const KT850DriverNetwork&) = delete;

    // The reaction to a received message and the sending of one, for the kind of peer the
    // derived class is. Here both start the tree with 1 and return 1.
    virtual int ReactToEvent(KMessage* message);
    virtual int GenerateEvent(KMessage* message);

    // Null until the first registration opened it.
    KNetObjectEthernetUDP* GetConfigConnection() const { return configConnection_.get(); }

    // Waits until an acknowledgement that answers the message number has been reacted to;
    // 0, or 35101 above 17003 when more than the limit passed first (also when the answer was
    // taken in the pass that ran past the limit), or at once above the receive's entries when
    // the connection is closed. Without a connection 35101 is the root.
    int WaitForReplyOnConfigConnection(uint16_t number, int32_t timeoutMilliseconds);

    // Reads and drops what waits on the configuration connection, at most
    // kDatagramsDroppedBeforeQuery datagrams: nothing there can answer a query not yet sent, and
    // read now it leaves the socket room for the answers. Datagrams that cannot be read cost the
    // event log one line.
    void DropWaitingDatagrams();

    // A driverAlive went out with this message number; from now on only its answers count.
    void NoteDriverAliveSent(uint16_t number) { driverAliveNumber_ = number; }

    // Whether a reply-to number answers the latest driverAlive.
    bool AnswersDriverAlive(uint16_t replyTo) const { return replyTo != 0 && replyTo == driverAliveNumber_; }

    // The clock of every wait from now on; it must outlive this object.
    virtual void SetClock(const KClock& clock) { clock_ = &clock; }
    const KClock& GetClock() const { return *clock_; }

protected:
    // Makes the configuration connection (non-blocking datagrams to the service's group from
    // any local port) with a new wait state, unless one that is still open is there.
    void OpenConfigConnection();

private:
    // Takes one datagram's message in; true when it answered the number.
    bool TakeConfigMessage(KMessage* message, uint16_t number);

    // Blocks on the connection until a datagram comes or the wait's time is up.
    void WaitForDatagram(const KMillisecondStamp& start, int32_t timeoutMilliseconds);

    std::unique_ptr<KNetObjectEthernetUDP> configConnection_;
    KPendingReplyList configPendingReplies_;
    uint16_t driverAliveNumber_ = 0;
    const KClock* clock_ = &KClock::System();
};

#endif
