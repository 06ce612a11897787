#ifndef DOUBLE_CONNECTION_PEER_H
#define DOUBLE_CONNECTION_PEER_H

// A server of the double-connection handshake (its configuration service and its acceptor),
// written from the wire layout alone (peers/frame_peer.h). In order:
//
//   1. On the scan group and port it takes an echo request (class 1360, one wire text) and
//      answers with an echo reply (class 1361, one wire text), its reply-to number the
//      request's message number; the reply goes to the reply group on the requester's port,
//      or straight back to the requester from a socket on 127.0.0.1.
//   2. When told to, it takes a route notice (class 1377, one wire text) on that socket, and
//      then a second echo request there.
//   3. On the primary port it accepts one connection and takes the manifest (class 1422). Its
//      answer is an accept (class 1423: refusal text, second text, 16-bit token, third text),
//      another message, or silence until the connection closes.
//   4. After a grant it accepts the secondary connection and takes the token (class 1424,
//      16-bit body); then one message on each connection.
//
// Run it as the body of a PeerProcess (descriptor -1). Tagged reports: 'K' once it listens;
// the whole frame of each message taken: 'Q' echo request, 'N' route notice, 'M' manifest,
// 'T' token, 'P' and 'S' the message on the primary and the secondary connection; 'C' when the
// primary connection closed after silence. It ends after its script, once the test closes the
// command channel; a non-zero exit code names the step that failed.

#include "peers/frame_peer.h"

#include <cstdint>
#include <string>

namespace framepeer {

constexpr uint16_t kClassEchoRequest = 1360;
constexpr uint16_t kClassEchoReply = 1361;
constexpr uint16_t kClassEchoRoute = 1377;
constexpr uint16_t kClassManifest = 1422;
constexpr uint16_t kClassAccept = 1423;
constexpr uint16_t kClassToken = 1424;

struct DoubleConnectionScript {
    std::string scanGroup = "225.0.0.39";
    uint16_t scanPort = 10002;
    std::string replyGroup = "225.0.0.40";
    uint16_t primaryPort = 50020;
    uint16_t secondaryPort = 50021;

    std::string echoReplyText;
    // A reply to the message number before the request's goes out first.
    bool wrongNumberFirst = false;
    // Answer from 127.0.0.1 straight to the requester instead of on the reply group.
    bool answerFromLoopback = false;
    // After the reply: a route notice and a second echo request on the answering socket.
    bool expectRouteNotice = false;

    // Nobody listens on the two TCP ports when false, nobody on the secondary one when
    // listenSecondary is false.
    bool listen = true;
    bool listenSecondary = true;
    // Silence after the manifest when false.
    bool answerManifest = true;
    // The class of the answer to the manifest: an accept, or any other message (whose body is
    // then the wire text of the refusal).
    uint16_t answerClass = kClassAccept;
    std::string refusal;
    std::string acceptText;
    uint16_t token = 0;
    std::string thirdText;
};

int RunDoubleConnectionServer(PeerContext& context, const DoubleConnectionScript& script);

}

#endif
