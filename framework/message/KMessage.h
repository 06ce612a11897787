#ifndef KMESSAGE_H
#define KMESSAGE_H

#include "object/KAnyObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

class KMessageReader;
class KMessageWriter;

// The peer kinds of the double dispatch. Those of this system are built with the objects
// that send and receive through them: the probe process's link to the application PC (whose
// framework share is message/KConnectionToCorvel.h) and its timing board, the client API's
// driver proxy and its base, the launcher's Corvel connection and router-service proxy, and
// the double-connection connector (connector/KDoubleConnectionConnector.h).
class KConnectionToCorvel;
class KTimingBoard;
class KT850DriverNetwork;
class KT850DriverProxy;
class KCorvelConnectionClient;
class KRouterHelperProxy;
class KDoubleConnectionConnector;

// Peers of programs that this system does not contain: only named, so that every message
// refuses them with a code of its own.
class T850Camera;
class T850CameraProxy;
class T850ControllerProxy;
class T850Controller;
class T850DriverProcess;
class T850DriverProxyServer;
class KControllerInterfaceBoard;
class KIOTechAcqDlg;
class KIOTechDaq;
class KRouterService;
class KCorvelConfiguration;
class KCorvelConnectionServer;
class KProbeConnection;
class KcmmConfiguration;
class KcmmTCPConnectionClient;
class KcmmTCPConnectionServer;
class KArchiveKMatStreamedRemoteServerClientConnection;
class KArchiveKMatStreamedRemoteClient;
class KWAWorker;

// The base of every message between processes. It carries the two numbers with which the
// transport pairs a reply with its request, the body contract by which a message writes and
// reads its own body, and the double dispatch between a message and its peers:
//
// - GenerateEvent: a sender calls it with itself; the override for the sender's kind sends
//   the message on the sender's connection.
// - ReactToEvent: a receiver's reaction calls it with itself; the override for the receiver's
//   kind hands the message's contents to the receiver.
//
// Every overload here refuses: it starts the calling thread's error tree with the code that
// names the peer kind and returns it, so a message that reaches a peer it was not made for
// fails visibly. A message class overrides exactly the overloads of its peers. Because an
// override hides the other overloads of its name, such a class writes
// `using KMessage::GenerateEvent;` or `using KMessage::ReactToEvent;` beside it.
//
// Bodies are written through a KMessageWriter and read through a KMessageReader, both bounded
// to the bytes of this one body (see there).
//
// The creator of a message owns it; received messages belong to the handler that received
// them and are deleted through a KMessage pointer.
class KMessage : public KAnyObject {
    K_DECLARE_CLASS(KMessage)

public:
    explicit KMessage(uint16_t replyTo = 0);
    ~KMessage() override = default;

    // Written by the transport on sending and on receiving; 0 until then, a number the
    // transport never gives.
    void SetMessageNumber(uint16_t number) { messageNumber_ = number; }
    uint16_t GetMessageNumber() const { return messageNumber_; }

    // The message number of the request this message answers; 0 for none.
    void SetReplyToNumber(uint16_t number) { replyTo_ = number; }
    uint16_t GetReplyToNumber() const { return replyTo_; }

    // The bytes Encode writes for the present contents; after Decode, the bytes just read.
    // A body too long for 16 bits reports 65535, which the transport refuses; it never wraps.
    virtual uint16_t BodyLength() const;

    // Writes the body at the writer; 0, or an error code with the tree started.
    // Here: code 1, nothing written.
    virtual int Encode(KMessageWriter& writer) const;

    // Reads the body from a reader bounded to the received body; 0, or an error code with the
    // tree started. Here: code 1, nothing read.
    virtual int Decode(KMessageReader& reader);

    // Sender side: one overload per kind of sending object.
    virtual int GenerateEvent(T850Camera* sender);
    virtual int GenerateEvent(T850CameraProxy* sender);
    virtual int GenerateEvent(T850ControllerProxy* sender);
    virtual int GenerateEvent(T850Controller* sender);
    virtual int GenerateEvent(T850DriverProcess* sender);
    virtual int GenerateEvent(KT850DriverNetwork* sender);
    virtual int GenerateEvent(T850DriverProxyServer* sender);
    virtual int GenerateEvent(KT850DriverProxy* sender);
    virtual int GenerateEvent(KTimingBoard* sender);
    virtual int GenerateEvent(KControllerInterfaceBoard* sender);
    virtual int GenerateEvent(KIOTechAcqDlg* sender);
    virtual int GenerateEvent(KIOTechDaq* sender);
    virtual int GenerateEvent(KRouterService* sender);
    virtual int GenerateEvent(KRouterHelperProxy* sender);
    virtual int GenerateEvent(KCorvelConfiguration* sender);
    virtual int GenerateEvent(KCorvelConnectionClient* sender);
    virtual int GenerateEvent(KCorvelConnectionServer* sender);
    virtual int GenerateEvent(KConnectionToCorvel* sender);
    virtual int GenerateEvent(KProbeConnection* sender);
    virtual int GenerateEvent(KcmmConfiguration* sender);
    virtual int GenerateEvent(KcmmTCPConnectionClient* sender);
    virtual int GenerateEvent(KcmmTCPConnectionServer* sender);
    virtual int GenerateEvent(KArchiveKMatStreamedRemoteServerClientConnection* sender);
    virtual int GenerateEvent(KArchiveKMatStreamedRemoteClient* sender);
    virtual int GenerateEvent(KWAWorker* sender);

    // Receiver side: one overload per kind of receiving object.
    virtual int ReactToEvent(T850Camera* receiver);
    virtual int ReactToEvent(T850CameraProxy* receiver);
    virtual int ReactToEvent(T850Controller* receiver);
    virtual int ReactToEvent(T850ControllerProxy* receiver);
    virtual int ReactToEvent(T850DriverProcess* receiver);
    virtual int ReactToEvent(KT850DriverNetwork* receiver);
    virtual int ReactToEvent(T850DriverProxyServer* receiver);
    virtual int ReactToEvent(KT850DriverProxy* receiver);
    virtual int ReactToEvent(KTimingBoard* receiver);
    virtual int ReactToEvent(KControllerInterfaceBoard* receiver);
    virtual int ReactToEvent(KIOTechAcqDlg* receiver);
    virtual int ReactToEvent(KIOTechDaq* receiver);
    virtual int ReactToEvent(KRouterService* receiver);
    virtual int ReactToEvent(KRouterHelperProxy* receiver);
    virtual int ReactToEvent(KCorvelConfiguration* receiver);
    virtual int ReactToEvent(KCorvelConnectionClient* receiver);
    virtual int ReactToEvent(KCorvelConnectionServer* receiver);
    virtual int ReactToEvent(KConnectionToCorvel* receiver);
    virtual int ReactToEvent(KProbeConnection* receiver);
    virtual int ReactToEvent(KcmmConfiguration* receiver);
    virtual int ReactToEvent(KcmmTCPConnectionClient* receiver);
    virtual int ReactToEvent(KcmmTCPConnectionServer* receiver);
    virtual int ReactToEvent(KArchiveKMatStreamedRemoteServerClientConnection* receiver);
    virtual int ReactToEvent(KArchiveKMatStreamedRemoteClient* receiver);
    virtual int ReactToEvent(KWAWorker* receiver);
    virtual int ReactToEvent(KDoubleConnectionConnector* receiver);

protected:
    // For body lengths: the bytes a text takes on the wire (its 16-bit length and its bytes),
    // and a byte count as BodyLength reports it, 65535 for every body too long for 16 bits.
    static std::size_t WireSize(const std::string& text) { return 2 + text.size(); }
    static uint16_t ClampBodyLength(std::size_t bytes)
    {
        return bytes > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(bytes);
    }

    // Records a Construction event for the class number and this message, leaving the class
    // unnamed in the event log (for classes whose name some other object registers, or none).
    void LogConstruction(int16_t classNumber) const;

private:
    uint16_t messageNumber_ = 0;
    uint16_t replyTo_;
};

#endif
