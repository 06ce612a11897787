#ifndef KCONNECTIONTOCORVEL_H
#define KCONNECTIONTOCORVEL_H

#include "message/KBeepStep.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class KMessage;
class KNetObject;
class KNetObjectEthernetTCP;
class KNetObjectEthernetUDP;
template <class Owner>
class KMessageEventHandler;

// The probe process's link to the application PC, as the messages between them see it: the peer
// kind of their double dispatch. The probe process derives its link from this class and
// implements the pure operations below; the messages call nothing else of it.
//
// Two connections belong to the link: the datagram connection to the measuring driver's
// configuration service, through which it finds the PC, and the TCP command connection to the
// PC. Both are owned by the link; the getters hand them out without ownership and answer null
// while the connection is closed.
//
// The framework's own share is sending on either connection and the memory of the driverAlive
// queries still waiting for their acknowledgement. The configuration connection takes
// datagrams from anyone, so only an acknowledgement that answers one of those queries may name
// the driver.
//
// Operations that return an int return 0 or an error code; a failure leaves its entries in
// the calling thread's error tree, which the calling message tops with its own code.
class KConnectionToCorvel {
public:
    KConnectionToCorvel() = default;
    virtual ~KConnectionToCorvel() = default;
    KConnectionToCorvel(const KConnectionToCorvel&) = delete;
    KConnectionToCorvel& operator=(const KConnectionToCorvel&) = delete;

    // The owner's reaction that the link's event handlers call for every message they receive:
    // lets the message react on this link; 0 or an error code. The message stays the handler's.
    virtual int ReactToEvent(KMessage* message) = 0;

    // --- Configuration side: finding the PC through the configuration service.

    // The datagram connection to the configuration service; null while closed.
    virtual KNetObjectEthernetUDP* GetConfigConnection() = 0;

    // The serial number and software version of the probe record the link holds; false while
    // it holds none.
    virtual bool GetProbeIdentity(std::string& serialNumber, std::string& softwareVersion) = 0;

    // The address of the driver that answered; the link's command connection goes there.
    virtual void SetPeerAddress(const std::string& address) = 0;

    // The configuration service has answered a driverAlive query.
    virtual int OnDriverAliveReply() = 0;

    // --- Command side: the PC's connection and what its commands ask of the link.

    // The TCP connection to the PC; null while closed.
    virtual KNetObjectEthernetTCP* GetCommandConnection() = 0;

    // The handler that polls the command connection for this link; null while the connection
    // is closed. A request that expects an answer waits on it.
    virtual KMessageEventHandler<KConnectionToCorvel>* GetCommandMessageEventHandler() = 0;

    // The PC's commands, each handed on to the probe side. The messages pass on what the PC
    // sent, after refusing what no probe can carry out (a LED other than 0 or 1, a beeper
    // volume other than 0 to 2, a beep sequence without steps) and lifetick values the link
    // cannot supervise with (a period that is not positive, a time-out not past the period).
    virtual int ActivateThreeColouredFeedbackLed(bool on) = 0;
    virtual int SetThreeColouredFeedbackLed(uint16_t colour) = 0;
    // LED 0 (acquisition) or 1 (exterior button); total duration (0 off, -1 no limit), off time
    // (-1: stays off) and on time (-1: stays on) of a blink period, in ms.
    virtual int SetFeedbackLed(int32_t led, int32_t duration, int32_t offTime, int32_t onTime) = 0;
    // Total duration in ms (-1 no limit) and at least one step; the link keeps a copy.
    virtual int SetBeeper(int32_t duration, const std::vector<KBeepStep>& steps) = 0;
    // The first five values are the probe side's (beeper volume 0 to 2, button press delay,
    // three-coloured LED hold time, a setting the probe side only stores, temperature change
    // threshold); the last two the link's own lifetick request period and time-out, in ms
    // (positive, the time-out greater than the period).
    virtual int SetSettings(int32_t beeperVolume, int32_t buttonPressDelay, int32_t holdTime, int32_t storedSetting,
                            int32_t temperatureThreshold, int32_t lifetickRequestPeriod, int32_t lifetickTimeout) = 0;
    // Writes the event log to the directory text with "Sondrix.log" appended, then ends the
    // process; returns only where ending the process is not the link's to do.
    virtual int DumpLog(const std::string& directory) = 0;

    // The PC has answered the link's lifetick request (false).
    virtual void SetLifetickRequestPending(bool pending) = 0;

    // The PC's answer to the connection request: accepted only when both flags are non-zero;
    // a protocol flag of 0 makes the link offer a lower protocol version next time.
    virtual int HandleReplyToRequestConnection(uint16_t serialNumberOk, uint16_t protocolOk) = 0;

    // --- The framework's share.

    // Send the message on the configuration or the command connection; 0 or code. Without a
    // connection code starts the error tree; after a failed send it stands above the
    // transport's entries.
    int SendOnConfigConnection(KMessage* message, int code);
    int SendOnCommandConnection(KMessage* message, int code);

    // A driverAlive query went out with this message number. The newest few stay outstanding,
    // so that a late answer to an earlier query of the same round still counts.
    void NoteDriverAliveSent(uint16_t number);

    // Whether the reply-to number answers an outstanding query. If it does, the round is over:
    // every query is forgotten, and a second answer counts for none.
    bool TakeDriverAliveReply(uint16_t replyTo);

private:
    static constexpr std::size_t kOutstandingQueries = 8;

    int SendOn(KNetObject* connection, KMessage* message, int code);

    // 0 marks a free place: no message is ever numbered 0.
    std::array<uint16_t, kOutstandingQueries> outstanding_ {};
    std::size_t next_ = 0;
};

#endif
