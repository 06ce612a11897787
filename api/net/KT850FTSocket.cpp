#include "api/net/KT850FTSocket.h"

#include "api/net/KFileTransferWorkDirectory.h"
#include "api/net/KSocketLayerError.h"
#include "api/net/KSocketLayerTexts.h"
#include "error/KErrorRegistrar.h"
#include "util/KFileHandler.h"
#include "util/KFileReplacement.h"
#include "util/KFileSystem.h"
#include "util/KNewFile.h"
#include "util/KTime.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

K_IMPLEMENT_CLASS(KT850FTSocket, 86, KAnyObject)

namespace {

// 8600, 8601 and 8616 to 8629 belong to the servers' side; they are known here so that their
// texts can be shown when a server reports them.
const KErrorRegistrar kErrors[] = {
    {8600, "KT850FTSocket::OpenServer(): Error \n \t The socket is already open \n \t (KT850FTSOCKET_OPENSERVER_HANDLEALREADYEXISTS)", 1},
    {8601, "KT850FTSocket::OpenServer(): Error \n \t Unable to open socket \n \t (KT850FTSOCKET_OPENSERVER_UNABLETOOPENSOCKET)", 1},
    {8602, "KT850FTSocket::OpenClient(): Error \n \t The socket is already open \n \t (KT850FTSOCKET_OPENCLIENT_HANDLEALREADYEXISTS)", 1},
    {8603, "KT850FTSocket::OpenClient(): Error \n \t Unable to open socket \n \t (KT850FTSOCKET_OPENCLIENT_UNABLETOOPENSOCKET)", 1},
    {8604, "KT850FTSocket::Close(): Error \n \t The socket is already closed \n \t (KT850FTSOCKET_CLOSE_NOHANDLE)", 1},
    {8605, "KT850FTSocket::Receive(): Error \n \t No socket \n \t (KT850FTSOCKET_RECEIVE_NOHANDLE)", 1},
    {8606, "KT850FTSocket::Receive(): Error \n \t Error while receiving \n \t (KT850FTSOCKET_RECEIVE)", 0},
    {8607, "KT850FTSocket::Send(): Error \n \t No socket \n \t (KT850FTSOCKET_SEND_NOHANDLE)", 1},
    {8608, "KT850FTSocket::Send(): Error \n \t Error while sending \n \t (KT850FTSOCKET_SEND)", 0},
    {8609, "KT850FTSocket::ReceiveFile(): Error \n \t Error while receiving file \n \t (KT850FTSOCKET_RECEIVEFILE)", 0},
    {8610, "KT850FTSocket::ReceiveFile(): Error \n \t Error while writing image file \n \t (KT850FTSOCKET_RECEIVEFILE_WRITEIMAGE)", 1},
    {8611, "KT850FTSocket::ReceiveFile(): Error \n \t Error while removing old file \n \t (KT850FTSOCKET_REMOVEFILE)", 1},
    {8612, "KT850FTSocket::ReceiveFile(): Error \n \t Error while copying image file to destination file \n \t (KT850FTSOCKET_COPYFILE)", 1},
    {8613, "KT850FTSocket::ReceiveFile(): Error \n \t Error while removing image file \n \t (KT850FTSOCKET_REMOVEIMAGE)", 1},
    {8614, "KT850FTSocket::SendFile(): Error \n \t Error while reading source file \n \t (KT850FTSOCKET_SENDFILE_READFILE)", 1},
    {8615, "KT850FTSocket::SendFile(): Error \n \t Error while sending file \n \t (KT850FTSOCKET_SENDFILE)", 0},
    {8616, "KT850FTSocket::ClientFileTransferPossible(): Error \n \t The given path is not absolute \n \t (KT850FTSOCKET_CLIENTFILETRANSFERPOSSIBLE_NOABSOLUTEPATH)", 1},
    {8617, "KT850FTSocket::ClientFileTransferPossible(): Error \n \t Unknown type of file transfer \n \t (m_map[KT850FTSOCKET_CLIENTFILETRANSFERPOSSIBLE_UNKNOWNCOMMAND)", 1},
    {8618, "KT850FTSocket::ClientFileTransferPossible(): Error \n \t The source file doesn't exist \n \t (KT850FTSOCKET_CLIENTFILETRANSFERPOSSIBLE_NOFILE)", 1},
    {8619, "KT850FTSocket::ClientFileTransferPossible(): Error \n \t The parent dir of the destination file doesn't exist \n \t (KT850FTSOCKET_CLIENTFILETRANSFERPOSSIBLE_NOPARENTDIR)", 1},
    {8620, "KT850FTSocket::ClientFileTransferPossible(): Error \n \t p_fileSize_bytes==NULL \n \t (KT850FTSOCKET_CLIENTFILETRANSFERPOSSIBLE_WRONGARGUMENT)", 1},
    {8621, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t The given path is not absolute \n \t (KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_NOABSOLUTEPATH)", 1},
    {8622, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t Unknown type of file transfer \n \t (m_map[KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_UNKNOWNCOMMAND)", 1},
    {8623, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t The source file doesn't exist \n \t (KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_NOFILE)", 1},
    {8624, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t The parent dir of the destination file doesn't exist \n \t (KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_NOPARENTDIR)", 1},
    {8625, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t The directory doesn't exist \n \t (KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_NODIR)", 1},
    {8626, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t There's not enough free space left on the flashdisk \n \t (KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_NOSPACE)", 1},
    {8627, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t Unable to determine the amount of free space on the flashdisk \n \t (KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_GETFREESPACEFAILED)", 1},
    {8628, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t Unable to send a dir listing to a file \n \t (KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_DIRFAILED)", 1},
    {8629, "KT850FTSocket::ServerFileTransferPossible(): Error \n \t p_fileSize_bytes==NULL \n \t (KT850FTSOCKET_SERVERFILETRANSFERPOSSIBLE_WRONGARGUMENT)", 1},
};

const int kErrorAlreadyOpen = 8602;
const int kErrorOpen = 8603;
const int kErrorCloseNoSocket = 8604;
const int kErrorReceiveNoSocket = 8605;
const int kErrorReceive = 8606;
const int kErrorSendNoSocket = 8607;
const int kErrorSend = 8608;
const int kErrorReceiveFile = 8609;
const int kErrorWriteImage = 8610;
const int kErrorRemoveOld = 8611;
const int kErrorCopy = 8612;
const int kErrorRemoveImage = 8613;
const int kErrorReadSource = 8614;
const int kErrorSendFile = 8615;

// Bytes asked for or sent per call.
const uint32_t kChunk = 2048;

// The Windows socket error number of a time-out.
const int kSocketTimedOut = 10060;

}

KT850FTSocket::KT850FTSocket() : platformDirectory_(true)
{
}

KT850FTSocket::KT850FTSocket(const std::string& workDirectory)
    : workDirectory_(workDirectory)
{
}

KT850FTSocket::~KT850FTSocket()
{
    // Its own work files went with their objects; a listing handed out and still held keeps its
    // own directory (ownDirectory_).
    CloseSocket(socket_);
}

int KT850FTSocket::OpenClient(const std::string& address, uint16_t port)
{
    if (socket_ != kNoSocket)
        return K_ROOT_ERROR(kErrorAlreadyOpen);
    socket_ = OpenClientSocketTCPStream(address.c_str(), port);
    if (socket_ == kNoSocket)
        return K_ROOT_ERROR(kErrorOpen);
    return 0;
}

int KT850FTSocket::Close()
{
    if (socket_ == kNoSocket)
        return K_ROOT_ERROR(kErrorCloseNoSocket);
    CloseSocket(socket_);
    return 0;
}

int KT850FTSocket::Receive(char* buffer, int count, int& received)
{
    received = 0;
    if (socket_ == kNoSocket)
        return K_ROOT_ERROR(kErrorReceiveNoSocket);
    const int result = RecvWithin_Orvane(socket_, buffer, count, stallMilliseconds_);
    if (result < 0) {
        KReportSocketLayerError(__LINE__, this);
        return K_CASCADE_ERROR(kErrorReceive);
    }
    received = result;
    return 0;
}

int KT850FTSocket::Send(const char* data, int count, int& sent)
{
    sent = 0;
    if (socket_ == kNoSocket)
        return K_ROOT_ERROR(kErrorSendNoSocket);
    const int result = SendWithin_Orvane(socket_, data, count, stallMilliseconds_);
    if (result < 0) {
        KReportSocketLayerError(__LINE__, this);
        return K_CASCADE_ERROR(kErrorSend);
    }
    sent = result;
    return 0;
}

int KT850FTSocket::ReceiveFile(const std::string& destination, uint32_t byteCount)
{
    KFileTransferDirectory opened;
    const KFileTransferDirectory* const directory = ReadyWorkDirectory(opened);
    if (directory == nullptr)
        return kErrorWriteImage;
    KFileReplacement copy(destination);
    return ReceiveInto(*directory, copy, byteCount);
}

int KT850FTSocket::ReceiveInto(const KFileTransferDirectory& directory, KFileReplacement& copy, uint32_t byteCount)
{
    std::unique_ptr<KNewFile> made;
    if (MakeWorkFile(directory, kFileTransferImageName, made) != 0)
        return kErrorWriteImage;
    KNewFile& work = *made;
    std::string reason;
    std::vector<char> buffer(kChunk);
    uint32_t total = 0;
    while (total < byteCount) {
        int received = 0;
        const int wanted = static_cast<int>(std::min(byteCount - total, kChunk));
        if (Receive(buffer.data(), wanted, received) != 0)
            return K_CASCADE_ERROR(kErrorReceiveFile);
        if (received == 0)
            break;
        if (!work.Write(buffer.data(), static_cast<std::size_t>(received), reason))
            return K_ROOT_ERROR_DETAILS(kErrorWriteImage, reason);
        total += static_cast<uint32_t>(received);
    }

    // The work file goes with this call however it ends (the object removes it on the ways out
    // that fail): left behind under a name of its own, it would lie where nobody looks for it.
    // It is read back through the descriptor it was written through: whatever stands at its
    // name by then is never what is copied. The copy takes the place of the entry at the
    // destination in one step, in the destination's directory held open from the look at that
    // entry to the rename, so that one that fails leaves the old destination whole, and a link
    // there is replaced itself: the file it names is never written. An entry this process may
    // not remove, or a directory, is an old file that cannot be removed.
    copy.SetPermissions(0755);
    copy.SetKeeps(KFileReplacement::Keeps::kWhatMayNotBeRemoved);
    if (!copy.Begin(reason))
        return copy.IsRefused() ? K_ROOT_ERROR(kErrorRemoveOld) : K_ROOT_ERROR_DETAILS(kErrorCopy, reason);
    if (!copy.WriteContentsOf(work.GetHandle(), reason) || !copy.Commit(reason))
        return K_ROOT_ERROR_DETAILS(kErrorCopy, reason);
    // Removed here, so that one that cannot be removed is told.
    if (!work.Remove(reason))
        return K_ROOT_ERROR_DETAILS(kErrorRemoveImage, reason);
    return 0;
}

int KT850FTSocket::ReceiveListing(uint32_t byteCount, std::unique_ptr<KNewFile>& listing)
{
    KFileTransferDirectory opened;
    const KFileTransferDirectory* const directory = ReadyWorkDirectory(opened);
    if (directory == nullptr)
        return kErrorWriteImage;
    std::string reason;
    if (MakeWorkFile(*directory, kFileTransferListingName, listing) != 0)
        return kErrorWriteImage;
    if (!listing->Close(false, reason))
        return K_ROOT_ERROR_DETAILS(kErrorWriteImage, reason);
    // The copy takes the listing's place in the directory held, which is never looked up again.
    KFileReplacement copy(listing->GetPath(), directory->GetHandle());
    const int result = ReceiveInto(*directory, copy, byteCount);
    // The copy took the listing's place: that file is the one to go with the object.
    listing->AdoptReplacement();
    return result;
}

int KT850FTSocket::MakeWorkFile(const KFileTransferDirectory& directory, const char* name,
                                std::unique_ptr<KNewFile>& file)
{
    // A file of this transfer's own: another transfer of the user's, in this program or another,
    // never writes into it, nor copies or removes it.
    file = std::make_unique<KNewFile>(KFileHandler().CombinePath(directory.GetPath(), name), directory.GetHandle());
    std::string reason;
    if (!file->Create(reason))
        return K_ROOT_ERROR_DETAILS(kErrorWriteImage, reason);
    return 0;
}

const KFileTransferDirectory* KT850FTSocket::ReadyWorkDirectory(KFileTransferDirectory& opened)
{
    // A directory that another user could have put files into is used for nothing, whatever the
    // size: a work file there could be another's file handed back as the listing, or a link
    // through which the listing overwrites a file of this user's.
    const KFileTransferDirectory* directory = nullptr;
    std::string tried = workDirectory_;
    if (!platformDirectory_) {
        directory = opened.Open(workDirectory_) ? &opened : nullptr;
    } else {
        // The user's shared place, where the next transfer tidies up after one that was killed;
        // where there is none, or something stands in its way, a place of this object's own,
        // held from one receipt to the next and checked each time: one that went meanwhile (a
        // cleaner of /tmp removed it, say), whatever another user put at its name since, is left
        // for a new one.
        const std::string shared = KFileTransferWorkDirectory();
        if (!shared.empty() && opened.Open(shared))
            directory = &opened;
        else if (ownDirectory_.IsUsable() || ownDirectory_.MakeOwn())
            directory = &ownDirectory_;
        tried = shared.empty() ? std::string("below /tmp") : shared + " and below /tmp";
        if (directory != nullptr)
            KFileTransferRemoveLeftoverOwnDirectories();
    }
    if (directory == nullptr) {
        K_ROOT_ERROR_DETAILS(kErrorWriteImage, "No work directory " + tried + " is safe to use.");
        return nullptr;
    }
    directory->RemoveLeftoverWorkFiles();
    return directory;
}

int KT850FTSocket::SendFile(const std::string& source, uint32_t byteCount)
{
    // An upload makes no work file, but tidies up after killed transfers as a receipt does: in a
    // work directory that is there already and safe to use.
    const std::string shared = platformDirectory_ ? KFileTransferWorkDirectory() : workDirectory_;
    KFileSystem::Status status;
    KFileTransferDirectory opened;
    if (!shared.empty() && KFileSystem::GetStatus(shared, status) && status.isDirectory && opened.Open(shared))
        opened.RemoveLeftoverWorkFiles();
    if (platformDirectory_)
        KFileTransferRemoveLeftoverOwnDirectories();
    std::ifstream file(source, std::ios::binary);
    std::vector<char> buffer(kChunk);
    uint32_t total = 0;
    while (total < byteCount) {
        const uint32_t chunk = std::min(byteCount - total, kChunk);
        if (!file.read(buffer.data(), chunk))
            return K_ROOT_ERROR(kErrorReadSource);
        // A chunk that the socket takes only in part is completed before the next one, so that
        // the file arrives whole and in order.
        uint32_t taken = 0;
        while (taken < chunk) {
            int sent = 0;
            if (Send(buffer.data() + taken, static_cast<int>(chunk - taken), sent) != 0)
                return K_CASCADE_ERROR(kErrorSendFile);
            if (sent <= 0)
                return K_ROOT_ERROR(kErrorSendFile);
            taken += static_cast<uint32_t>(sent);
        }
        total += chunk;
    }
    if (AwaitServerEnd() != 0)
        return K_CASCADE_ERROR(kErrorSendFile);
    return 0;
}

int KT850FTSocket::AwaitServerEnd()
{
    // A server that stopped taking the upload part-way and closed has its system reset the
    // connection for the bytes it left: the last send may have gone out before that reset came,
    // so success is told by the server's end of the connection, not by the sends.
    if (socket_ == kNoSocket)
        return K_ROOT_ERROR(kErrorSendNoSocket);
    if (ShutdownSend_Orvane(socket_) != 0) {
        KReportSocketLayerError(__LINE__, this);
        return K_CASCADE_ERROR(kErrorSend);
    }
    const KMillisecondStamp start = KGetMillisecondStamp();
    std::vector<char> dropped(kChunk);
    for (;;) {
        const int left = stallMilliseconds_ - GetElapsedMilliseconds(start, KGetMillisecondStamp());
        const int count = RecvWithin_Orvane(socket_, dropped.data(), static_cast<int>(dropped.size()), left);
        if (count == 0)
            return 0;
        if (count < 0) {
            KReportSocketLayerError(__LINE__, this);
            return K_CASCADE_ERROR(kErrorSend);
        }
        // A device that keeps sending had the whole limit to end the connection: bytes always
        // waiting must not hold the upload past it.
        if (left <= 0) {
            K_ROOT_ERROR_DETAILS(WsaErrorToT850Error(kSocketTimedOut), KSocketLayerErrorText(kSocketTimedOut));
            return K_CASCADE_ERROR(kErrorSend);
        }
    }
}
