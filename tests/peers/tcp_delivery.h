#ifndef TCP_DELIVERY_H
#define TCP_DELIVERY_H

// Whether the bytes written to one end of a TCP connection on this host have reached the other
// end, as the kernel counts them. For a test that serves a peer from its own thread on a clock
// it moves itself: before the clock moves on, what either side wrote is in the other's socket,
// whatever the machine's load or the coalescing of small writes, so that the time a message is
// seen never depends on the machine.

namespace framepeer {

// Whether the two descriptors are the two ends of one TCP connection of this host.
bool AreEndsOfOneConnection(int one, int other);

// Whether bytes written to the socket may still be on their way: some are not acknowledged
// yet. False for no socket.
bool MayBeOnItsWay(int descriptor);

// Waits in real time, up to the milliseconds, until every byte written to the sender is in the
// receiver's queue (sent and received counts agree, nothing held back unsent); the receiver
// acknowledges at once meanwhile, so that a sender holding back a small write is not kept
// waiting for a delayed acknowledgement. False when it did not come to that.
bool WaitDelivered(int sender, int receiver, int timeoutMs);

}

#endif
