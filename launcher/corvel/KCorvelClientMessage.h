#ifndef KCORVELCLIENTMESSAGE_H
#define KCORVELCLIENTMESSAGE_H

#include "message/KMessage.h"

class KCorvelConnectionClient;

// Sends a message of class number n on the client's client-server connection: 0; without a
// connection (or without a client) the root n x 100 + 1 and nothing is sent; a failed send
// tops the transport's entries with n x 100. Nothing is retried: waiting for the server's
// acknowledgement is the caller's work.
int SendToCorvelServer(KMessage& message, KCorvelConnectionClient* client);

// A message the Corvel client sends to the server, on one of the basic messages. Each class of
// the family registers the basic message as its base and owns the codes n x 100 + k of its
// class number n: 0 a failed send, 1 no connection, and (for the most part) 2 a reaction, which
// only the server raises. The client never receives these messages: they keep the basic
// message's Decode and react on no peer.
template <class Basic>
class KCorvelClientMessage : public Basic {
public:
    using Basic::Basic;

    using KMessage::GenerateEvent;
    int GenerateEvent(KCorvelConnectionClient* client) override { return SendToCorvelServer(*this, client); }
};

#endif
