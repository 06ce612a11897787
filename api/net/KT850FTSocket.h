#ifndef KT850FTSOCKET_H
#define KT850FTSOCKET_H

#include "api/net/KFileTransferDirectory.h"
#include "api/net/KSocketLayer.h"
#include "object/KAnyObject.h"

#include <cstdint>
#include <memory>
#include <string>

class KFileReplacement;
class KNewFile;

// The connection to the file-transfer server of a controller (port 50007) or a camera (port
// 50003), which the measuring driver starts on request. Only raw bytes travel on it, no header,
// no length and no acknowledgement: what goes which way and how much is agreed beforehand in
// the file-transfer command (api/driver/KMessageFileTransfer.h). A listing ends when the server
// closes the connection.
//
// A received file is written to a work file of the transfer's own in the work directory
// (KFileTransferWorkDirectory.h), named for "image" and made anew for the transfer alone, and
// then copied to its destination, read back through the descriptor it was written through, and
// the copy replaces the destination in one step: transfers at once, in one program or in several
// of the user's, never share one, and a copy that fails leaves the old destination whole. The
// work directory is held by a descriptor and checked on it for each receipt: the work files are
// made, read and removed in the directory checked, never by its path (KFileTransferDirectory.h).
// The work file is removed when the transfer ends, however it ends. What a program killed during
// a transfer left in a shared work directory (its work files, a copy's new file beside one) is
// removed by the next transfer of any kind, a receipt or an upload, once that program has ended
// and the file has lain unwritten for ten minutes; so is what it left of a directory of its own
// below /tmp, by the next transfer in the platform's directory.
//
// A device that holds the connection fails the transfer: every receive and send waits at most
// the stall limit (kStallMilliseconds unless set otherwise) for a byte to come or to be taken,
// and then fails with the socket error of a time-out (4030).
//
// Every operation returns 0 or an error code (86xx) with the calling thread's error tree
// filled. A failed transfer leaves the connection open; the caller closes it.
class KT850FTSocket : public KAnyObject {
    K_DECLARE_CLASS(KT850FTSocket)

public:
    // The longest wait for the device to send or take a byte, or to end the connection after an
    // upload.
    static constexpr int kStallMilliseconds = 10000;

    // Work files in the platform's directory for them: the user's shared one
    // (KFileTransferWorkDirectory), or, where that cannot be used, one the object makes for
    // itself, holds locked while it lives and removes at its end (KFileTransferDirectory::MakeOwn);
    // one that went meanwhile, or is no longer the user's alone, is made anew.
    KT850FTSocket();
    // Work files in the given directory instead.
    explicit KT850FTSocket(const std::string& workDirectory);
    // Closes a connection still open.
    ~KT850FTSocket() override;
    KT850FTSocket(const KT850FTSocket&) = delete;
    KT850FTSocket& operator=(const KT850FTSocket&) = delete;

    // Connects to the server at the dotted address (blocking); 8602 when a connection is
    // already open (it stays), 8603 when the connect fails.
    int OpenClient(const std::string& address, uint16_t port);

    // 8604 when no connection is open.
    int Close();

    // The stall limit of the waits from now on, in milliseconds.
    void SetStallLimit(int milliseconds) { stallMilliseconds_ = milliseconds; }

    // One receive call of at most count bytes, once something has come within the stall limit;
    // received 0: the server closed the connection. 8605 without a connection; 8606 on top of
    // the socket error.
    int Receive(char* buffer, int count, int& received);

    // One send call, once the socket has room within the stall limit; sent is what the socket
    // took. 8607 without a connection; 8608 on top of the socket error.
    int Send(const char* data, int count, int& sent);

    // Receives until byteCount bytes have come or the server closes the connection, then puts
    // them in the place of the entry at the destination, a link there included (the file it
    // names is never written), as a file readable and runnable by everybody and writable by its
    // owner, in the destination's directory as it was when the copy began (KFileReplacement).
    // 8610 before anything is received when no work directory is safe to use and none can be
    // made (KFileTransferDirectory) or the work file cannot be made, and when it cannot be
    // written; 8609 when receiving fails; 8611 when the destination is a directory or an entry
    // this process may not replace (KFileSystem::MayReplace), 8612 when the copy fails (the
    // destination as it was), 8613 when the work file cannot be removed.
    int ReceiveFile(const std::string& destination, uint32_t byteCount);

    // Receives a device's directory listing, at most byteCount bytes, into a work file of its own
    // named for "dirresult.txt" (ReceiveFile into it, in the work directory held), which the
    // caller reads (KNewFile::ReadAll) and shows; the file goes with the object. The codes of
    // ReceiveFile.
    int ReceiveListing(uint32_t byteCount, std::unique_ptr<KNewFile>& listing);

    // Sends the first byteCount bytes of the source file, in order, then ends its side of the
    // connection and waits, within the stall limit, for the server to end its own: an orderly
    // close tells that the server took the upload, a reset that it did not (bytes the server
    // sends meanwhile are dropped). 8614 when the source cannot be read that far (nothing of the
    // chunk that cannot be read is sent); 8615 when sending fails, the server resets the
    // connection or does not end it in time.
    int SendFile(const std::string& source, uint32_t byteCount);

private:
    // After an upload: this side's end of the stream, then the server's; 0, 8607 without a
    // connection, or 8608 on top of the socket error.
    int AwaitServerEnd();

    // The directory of this receipt's work files, held and checked: the one given or the user's
    // shared one, opened into the object given, or this object's own (made anew when the one it
    // had is no longer usable). Null, with 8610 in the error tree, where none is safe to use.
    const KFileTransferDirectory* ReadyWorkDirectory(KFileTransferDirectory& opened);

    // A work file of this transfer's own in the directory held, named for the name given and made
    // anew, open for writing and reading; it is removed when the object ends. 8610 when it cannot
    // be made.
    int MakeWorkFile(const KFileTransferDirectory& directory, const char* name, std::unique_ptr<KNewFile>& file);

    // ReceiveFile in the directory held, into the replacement of the destination.
    int ReceiveInto(const KFileTransferDirectory& directory, KFileReplacement& copy, uint32_t byteCount);

    KSocketHandle socket_ = kNoSocket;
    // The directory given, or the platform's (platformDirectory_) with the one this object made
    // for itself where that could not be used.
    std::string workDirectory_;
    bool platformDirectory_ = false;
    KFileTransferDirectory ownDirectory_;
    int stallMilliseconds_ = kStallMilliseconds;
};

#endif
