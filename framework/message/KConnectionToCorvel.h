#ifndef KCONNECTIONTOCORVEL_H
#define KCONNECTIONTOCORVEL_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class KMessage;
class KNetObjectEthernetUDP;

// The probe process's link to the application PC, as the framework's driver-registration
// messages use it: the peer kind of their double dispatch. The probe process derives its link
// from this class and supplies the hooks.
//
// The framework's own share is the memory of the driverAlive queries still waiting for their
// acknowledgement. The configuration connection takes datagrams from anyone, so only an
// acknowledgement that answers one of those queries may name the driver.
class KConnectionToCorvel {
public:
    KConnectionToCorvel() = default;
    virtual ~KConnectionToCorvel() = default;
    KConnectionToCorvel(const KConnectionToCorvel&) = delete;
    KConnectionToCorvel& operator=(const KConnectionToCorvel&) = delete;

    // The owner's reaction that the link's event handlers call for every message they receive:
    // lets the message react on this link; 0 or an error code. The message stays the handler's.
    virtual int ReactToEvent(KMessage* message) = 0;

    // The datagram connection to the configuration service, owned by the link; null while the
    // link has not opened it.
    virtual KNetObjectEthernetUDP* GetConfigConnection() = 0;

    // The serial number and software version of the probe record the link holds; false while
    // it holds none.
    virtual bool GetProbeIdentity(std::string& serialNumber, std::string& softwareVersion) = 0;

    // The address of the driver that answered; the link's command connection goes there.
    virtual void SetPeerAddress(const std::string& address) = 0;

    // The configuration service has answered a driverAlive query; 0 or an error code.
    virtual int OnDriverAliveReply() = 0;

    // Sends the message on the configuration connection; 0 or code. Without a connection code
    // starts the error tree; after a failed send it stands above the transport's entries.
    int SendOnConfigConnection(KMessage* message, int code);

    // A driverAlive query went out with this message number. The newest few stay outstanding,
    // so that a late answer to an earlier query of the same round still counts.
    void NoteDriverAliveSent(uint16_t number);

    // Whether the reply-to number answers an outstanding query. If it does, the round is over:
    // every query is forgotten, and a second answer counts for none.
    bool TakeDriverAliveReply(uint16_t replyTo);

private:
    static constexpr std::size_t kOutstandingQueries = 8;

    // 0 marks a free place: no message is ever numbered 0.
    std::array<uint16_t, kOutstandingQueries> outstanding_ {};
    std::size_t next_ = 0;
};

#endif
