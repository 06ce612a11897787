#ifndef KSOCKETLOCALDGRAM_H
#define KSOCKETLOCALDGRAM_H

#include "socket/KSocket.h"

#include <string>

// A unix-domain datagram socket bound to a file-system path of its own, exchanging datagrams
// with any peer path. Paths are cut at 107 characters, the room a local address has. The
// socket file is the socket's: Open replaces a stale socket file at the path, and Close and
// destruction remove it again. Neither ever removes a file that is not a socket.
class KSocketLocalDGram : public KSocket {
public:
    static const int kClassNumber = 45;

    KSocketLocalDGram();
    ~KSocketLocalDGram() override;

    // Creates the socket and binds it to the path; 0, 4500 or 4501 (already open).
    int Open(const char* path);

    // Removes the bound path's socket file and closes the descriptor. A file that cannot be
    // removed is recorded (4502) and passed over.
    void Close();

    // One datagram to the peer path; 0, 4051 (would block, no error entry) or 4503.
    int Send(const void* data, int length, const char* peerPath, int* sent);

    // One datagram of at most capacity bytes (the rest of a longer one is lost) and the path
    // its sender is bound to, empty for an unbound sender; 0, 4051 or 4504.
    int Receive(void* buffer, int capacity, std::string& senderPath, int* received);

    const std::string& GetPath() const { return path_; }

protected:
    // The failure report of a system call where the operation gives the socket up: the error
    // number is translated first, so that removing the path cannot change it.
    int ReportFailureAndClose(int operationCode, int line);

    // Connects the socket to the peer path: the connect call's own result.
    int ConnectPeer(const char* peerPath);

private:
    std::string path_;
};

#endif
