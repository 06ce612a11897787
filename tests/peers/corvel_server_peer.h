#ifndef CORVEL_SERVER_PEER_H
#define CORVEL_SERVER_PEER_H

// The local Corvel server as its clients see it, written from the wire layouts alone
// (peers/frame_peer.h), documents compressed with zlib directly. In order:
//
//   1. Discovery: it takes an echo request (1360) on 225.0.0.39:10002 and answers with an echo
//      reply (1361, the given text; none when silent) on 225.0.0.40, from 192.0.2.1 (the test
//      network's eth0) or from 192.0.2.7 (the veth's other end). When told to, it then takes a
//      route notice (1377) on the socket it answered from.
//   2. Primary connection on 50020: the manifest (1422), answered by an accept (1423) with the
//      token 77, or a refusal (a non-empty first text), after which it waits for the client to
//      close the connection; after a refusal once, a second echo reply and a second primary
//      connection that is accepted.
//   3. Secondary connection on 50021: the token (1424).
//   4. Then, for each message on the primary connection: subscribeToNotifications (1383, unless
//      told to leave it unanswered) and every queued action (1387 describe, 1390 disable, 1404
//      remote update) are acknowledged
//      (1365, reply-to the request's number), and each action then gets the next scripted
//      result for its request id: success (1367, or 1369 with the document for a describe),
//      failure (1368 or 1370 with an error string), or silence; on either connection. An
//      action may also go unacknowledged (and then gets no result either). The results come
//      from the script's list in order, then from its results by kind. The chatty server
//      sends a state change, a stray acknowledgment, a measurement-handle grant, a feedback
//      message and a cycle (one row of one one-dimensional value) before each acknowledgement.
//   5. Once the script's results are out and the client has nothing more to send, it sends a
//      burst of state changes (1, 2, ...) in one write, on the primary connection together with
//      what ends its script, or on the secondary one before it: a disconnect (1364); closing
//      both connections; the first half of a state change, after which it leaves the
//      connection open until the client closes it; or nothing, waiting for the client to leave.
//
// Run it as the body of a PeerProcess (descriptor -1). Tagged reports: 'K' once it listens;
// whole frames of 'Q' the echo request, 'N' the route notice, 'M' each manifest, 'T' the token,
// 'P' each message on the primary connection, and of what it sends: 'E' each echo reply, 'A' each accept or
// refusal, 'S' on the primary and 's' on the secondary connection; 'L' a line of text for what
// it leaves undone. It ends after its script, once the test closes the command channel; a
// non-zero exit code names the step that failed.
//
// The program corvel_server runs it by hand with the options of ParseCorvelServerOptions and
// prints each report as a line (DescribeCorvelReport); it ends once its client has left.

#include "peers/frame_peer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace framepeer {

constexpr uint16_t kCorvelToken = 77;

struct CorvelResult {
    enum Kind { Success, Failure, Silence };
    Kind kind = Success;
    bool onSecondary = false;
    std::string document = "<Description/>";   // a describe's success
    std::string errorString;                   // a failure
    uint16_t idOffset = 0;                     // added to the request id the result carries
    bool acknowledge = true;                   // false: neither acknowledgment nor result
};

struct CorvelServerScript {
    bool answerEcho = true;
    std::string echoText;                      // empty: version 1
    std::string echoFrom = "192.0.2.1";        // or "192.0.2.7"
    bool expectRouteNotice = false;            // after the echo reply
    enum Accept { Grant, Refuse, RefuseOnce } accept = Grant;
    std::vector<CorvelResult> results;         // one per queued action, in order
    bool chatty = false;
    bool acknowledgeSubscription = true;       // false: the subscription is left unanswered
    int stateBurst = 0;                        // state changes sent at once before the end
    bool burstOnSecondary = false;             // else on the primary connection
    enum End { Disconnect, Close, Wait, CutOff } end = Wait;
    // The results of the actions the list does not cover, by the action's class number (1387,
    // 1390, 1404); an action covered by neither fails the script.
    std::map<uint16_t, CorvelResult> resultsByKind;
    int stepMs = 10000;                        // how long each step waits for the client
    bool awaitClient = false;                  // the echo request is waited for until it comes
};

int RunCorvelServer(PeerContext& context, const CorvelServerScript& script);

// A tag of the list above and its frame (or text, for 'K' and 'L').
using CorvelReport = std::function<void(char tag, const std::string& bytes)>;

// The same with the reports going to a function; after its script it waits until the stop
// descriptor is closed (or 20 s pass without a byte on it), or not at all for -1.
int RunCorvelServer(const CorvelServerScript& script, int stopDescriptor, const CorvelReport& report);

// One report as a readable line ("disable #3 request 0", "sent on primary: resultFailure
// request 0 errors 4711\xa7refused", ...).
std::string DescribeCorvelReport(char tag, const std::string& bytes);

// The program's options (its usage text lists them); false with the reason for a bad one.
bool ParseCorvelServerOptions(const std::vector<std::string>& arguments, CorvelServerScript& script,
                              std::string& error);

}

#endif
