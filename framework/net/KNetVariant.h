#ifndef KNETVARIANT_H
#define KNETVARIANT_H

#include "util/KBuildVariant.h"

// Where a message event handler waiting for a reply cannot block on its connection's socket
// (a network object without one, or a clock of the owner's), it polls without pause in the
// probe process, where the reply is wanted as soon as its bytes are there (the pause of 0 ms
// only yields the processor); the Windows deliverables sleep 1 ms between empty polls.
constexpr int kReplyWaitPauseMilliseconds = kBuild == KBuild::Probe ? 0 : 1;

// The client API reaches the network only through its own socket layer of plain functions
// (api/net/KSocketLayer.h, a library of its own that this build links), so its TCP and UDP
// network objects open, use and close their sockets through it (net/KNetSystem.h). There a
// connect or an accept blocks without a time-out, and a datagram to a group leaves once, on the
// group's route. The other builds use the socket classes.
#if defined(KBUILD_API)
#define K_NET_THROUGH_SOCKET_LAYER 1
#else
#define K_NET_THROUGH_SOCKET_LAYER 0
#endif

// The launcher registers no texts for the message event handler's codes 17000 to 17005: its
// error trees show them as undocumented.
#if defined(KBUILD_LAUNCHER)
#define K_NET_EVENT_HANDLER_TEXTS 0
#else
#define K_NET_EVENT_HANDLER_TEXTS 1
#endif

#endif
