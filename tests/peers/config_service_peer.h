#ifndef CONFIG_SERVICE_PEER_H
#define CONFIG_SERVICE_PEER_H

// The measuring driver's configuration service, as the probe process meets it, written from
// the wire layout alone (peers/frame_peer.h):
//
//   - a member of the group 225.0.0.37 on UDP port 10000;
//   - every driverAlive (class 445, no body) is answered with an acknowledgement (class 446,
//     no body) sent to the query's sender, its reply-to number the query's message number;
//   - a registerWithDriver (class 443, body: 16-bit length and the XML text) is taken without
//     an answer.
//
// Run it as the body of a PeerProcess (descriptor -1). What it does is reported as tagged
// reports: 'K' once it listens; 'A' with the query's message number (2 bytes) for each answer;
// 'R' with the document for each registration; 'X' with the whole datagram for anything else.
// It ends when the test closes the command channel.

#include "peers/frame_peer.h"

#include <cstdint>

namespace framepeer {

constexpr const char* kConfigServiceGroup = "225.0.0.37";
constexpr uint16_t kConfigServicePort = 10000;

constexpr uint16_t kClassProbeDriverAlive = 445;
constexpr uint16_t kClassProbeAcknowledgement = 446;
constexpr uint16_t kClassProbeRegisterWithDriver = 443;

int RunConfigService(PeerContext& context);

}

#endif
