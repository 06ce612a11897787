#ifndef ROUTER_SERVICE_PEER_H
#define ROUTER_SERVICE_PEER_H

// The router service on UDP 127.0.0.1:22022, written from the wire layout alone
// (peers/frame_peer.h). It takes one request datagram per scripted answer and records it, then
// answers it (reply-to number = the request's message number) or stays silent:
//
//   936 acknowledgement, empty body        935 network status, one byte
//   940 gateway address, one wire text     943 error, one wire text (an error string)
//
// Before an answer, another port of 127.0.0.1 may send a network status "up" with the same
// reply-to number, as a stranger would.
//
// Run it as the body of a PeerProcess (descriptor -1). Tagged reports: 'K' once it listens,
// 'R' with the whole datagram of each request taken. It ends after its script, once the test
// closes the command channel; a non-zero exit code names the step that failed.

#include "peers/frame_peer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace framepeer {

constexpr uint16_t kRouterServicePort = 22022;
constexpr uint16_t kClassRouterNetworkStatus = 935;
constexpr uint16_t kClassRouterAcknowledgement = 936;
constexpr uint16_t kClassRouterGateway = 940;
constexpr uint16_t kClassRouterError = 943;

struct RouterAnswer {
    enum Kind { Silence, Acknowledgement, NetworkStatus, Gateway, Error };
    Kind kind = Acknowledgement;
    uint8_t status = 1;      // NetworkStatus
    std::string text;        // Gateway, Error
    bool strangerFirst = false;  // a status "up" from another port first
};

// The answers, one per request in order.
int RunRouterService(PeerContext& context, const std::vector<RouterAnswer>& answers);

}

#endif
