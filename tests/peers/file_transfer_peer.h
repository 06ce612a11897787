#ifndef FILE_TRANSFER_PEER_H
#define FILE_TRANSFER_PEER_H

// The file-transfer server of a controller (port 50007) or a camera (port 50003), written from
// the protocol alone: one TCP connection that carries raw bytes, without header, length or
// acknowledgement. What goes which way and how much was agreed beforehand; a listing ends when
// the server closes the connection.
//
// The server accepts one client on the listening socket it is given, takes an upload of the
// agreed size (or what comes before the client closes), then sends the listing, if any, and
// closes. It can hold the connection first or part-way through the listing, read slowly, stop taking an upload part-way
// (resetting the connection, or closing it), and keep sending after the upload instead of
// closing.

#include <cstddef>
#include <string>

namespace framepeer {

constexpr unsigned short kControllerFileTransferPort = 50007;
constexpr unsigned short kCameraFileTransferPort = 50003;

struct FileTransferScript {
    // The upload's agreed size; 0 for none.
    std::size_t uploadBytes = 0;
    // A slow reader takes at most readPiece bytes per read and pauses readPauseMs after each.
    std::size_t readPiece = 0;
    int readPauseMs = 0;
    // Resets the connection once this many upload bytes have come (0: never).
    std::size_t resetAfter = 0;
    // Closes the connection, without a reset of its own, once this many upload bytes have come
    // (0: never); what came beyond them stays unread.
    std::size_t closeAfter = 0;
    // Holds the connection this long once it is accepted, reading and sending nothing, before
    // the rest (0: no hold); the hold ends early when the release descriptor becomes readable.
    int holdMs = 0;
    // Sent after the upload; then the connection is closed.
    std::string listing;
    // When not 0, the hold comes after this many bytes of the listing instead of at the start:
    // a listing that a client has begun to take and cannot end before the test lets it.
    std::size_t listingHeldAfter = 0;
    // After the upload, instead of the end of the connection: a byte every chatterEveryMs (0: a
    // flood of whole blocks, without a pause) until the client ends the connection or
    // chatterForMs have passed; then the listing, if any, and the close (chatterForMs 0: none).
    int chatterForMs = 0;
    int chatterEveryMs = 0;
};

struct FileTransferOutcome {
    std::string upload;
    bool reset = false;
    bool closedEarly = false;
    std::size_t listingSent = 0;
};

// Serves one client; false when none connected within the time-out or the connection failed
// before the script's end. The listener stays open. The release descriptor (-1: none) ends a
// hold.
bool ServeFileTransfer(int listener, const FileTransferScript& script, FileTransferOutcome& outcome,
                       int timeoutMs = 20000, int release = -1);

}

#endif
