// The file-transfer socket against a fake file-transfer server in a child process, on the
// devices' own ports.

#include "api/net/KFileTransferDirectory.h"
#include "api/net/KFileTransferWorkDirectory.h"
#include "api/net/KT850FTSocket.h"
#include "broken_pipe_support.h"
#include "file_transfer_server_support.h"
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "framework/socket/socket_test_support.h"
#include "framework/util/other_user.h"
#include "framework/util/running_process.h"
#include "framework/util/syscall_fault.h"
#include "peers/file_transfer_peer.h"
#include "peers/frame_peer.h"
#include "util/KFileSystem.h"
#include "util/KNewFile.h"
#include "util/KProcessId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using framepeer::FileTransferScript;

namespace {

const char kLoopback[] = "127.0.0.1";

// Whether the directory is made ready for work files and held (KFileTransferDirectory::Open).
bool OpensAsWorkDirectory(const std::string& path)
{
    KFileTransferDirectory directory;
    return directory.Open(path);
}

std::vector<std::string> EntriesOf(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        names.push_back(entry.path().filename().string());
    return names;
}

class FTSocket : public testing::Test {
protected:
    FTSocket() : socket(work.Path()) {}

    void Open(uint16_t port = framepeer::kControllerFileTransferPort)
    {
        ASSERT_EQ(socket.OpenClient(kLoopback, port), 0) << ErrorTreeText();
    }

    // What the transfers left in the work directory.
    std::vector<std::string> WorkFiles() const { return EntriesOf(work.Path()); }

    TempDir work;
    TempDir files;
    KT850FTSocket socket;
};

TEST_F(FTSocket, UploadsArriveByteForByte)
{
    struct Case {
        const char* name;
        uint16_t port;
        std::size_t size;
        std::size_t readPiece;
        int readPauseMs;
    };
    const Case cases[] = {
        {"5000 bytes", framepeer::kControllerFileTransferPort, 5000, 0, 0},
        {"1 MB", framepeer::kCameraFileTransferPort, 1 << 20, 0, 0},
        {"5000 bytes, slow reader", framepeer::kControllerFileTransferPort, 5000, 700, 5},
        {"1 MB, slow reader", framepeer::kCameraFileTransferPort, 1 << 20, 8192, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = Pattern(c.size);
        const std::string source = files.Write("upload.bin", content + "tail beyond the agreed size");
        FileTransferScript script;
        script.uploadBytes = c.size;
        script.readPiece = c.readPiece;
        script.readPauseMs = c.readPauseMs;
        FakeFileTransferServer server(c.port, script);
        Open(c.port);
        EXPECT_EQ(socket.SendFile(source, static_cast<uint32_t>(c.size)), 0) << ErrorTreeText();
        EXPECT_EQ(socket.Close(), 0);
        EXPECT_TRUE(server.Upload() == content);
    }
}

// The listing ends when the server closes the connection; the file then holds what came.
TEST_F(FTSocket, ListingIsReceivedUntilTheServerCloses)
{
    struct Case {
        const char* name;
        std::size_t sent;
        uint32_t asked;
    };
    const Case cases[] = {
        {"closed after 300 of 1000 bytes", 300, 1000},
        {"5000 bytes in chunks", 5000, 5000},
        {"more than asked for", 1500, 1000},
        {"nothing asked for", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string listing = Pattern(c.sent);
        FileTransferScript script;
        script.listing = listing;
        FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
        Open(framepeer::kCameraFileTransferPort);
        const std::string destination = files / "dirresult.txt";
        EXPECT_EQ(socket.ReceiveFile(destination, c.asked), 0) << ErrorTreeText();
        EXPECT_EQ(socket.Close(), 0);
        EXPECT_TRUE(ReadFileBytes(destination) == listing.substr(0, c.asked));
        EXPECT_TRUE(PathExists(destination));
        EXPECT_EQ(WorkFiles(), std::vector<std::string> {});
        server.Upload();
    }
}

TEST_F(FTSocket, ExistingDestinationIsReplaced)
{
    const std::string destination = files.Write("listing.txt", "an older and longer listing than the new one");
    FileTransferScript script;
    script.listing = "new";
    FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
    Open(framepeer::kCameraFileTransferPort);
    EXPECT_EQ(socket.ReceiveFile(destination, 1000), 0);
    EXPECT_EQ(ReadFileBytes(destination), "new");
    server.Upload();
}

// A destination that cannot be removed fails the transfer, and the work file, which was the
// transfer's alone, goes with it.
TEST_F(FTSocket, UndeletableDestinationFailsAndLeavesNoWorkFile)
{
    const std::string destination = files.MakeDir("occupied");
    files.Write("occupied/entry", "x");
    FileTransferScript script;
    script.listing = "listing";
    FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
    Open(framepeer::kCameraFileTransferPort);
    EXPECT_EQ(socket.ReceiveFile(destination, 1000), 8611);
    EXPECT_EQ(TreeCodes(), std::vector<int> {8611});
    EXPECT_EQ(WorkFiles(), std::vector<std::string> {});
    server.Upload();
}

// Two transfers of the user's at once in one work directory, as two programs run them: each
// writes a work file of its own and each destination gets its own listing whole. The servers
// send part of their listings and hold the rest until both transfers have written their parts,
// so that both work files are being written at the same time.
TEST_F(FTSocket, TwoListingsAtOnceEachKeepTheirOwnWorkFile)
{
    struct Transfer {
        uint16_t port;
        std::string listing;
        std::size_t heldAfter;
        std::string destination;
        int result = -1;
        std::string tree;
    };
    Transfer transfers[] = {
        {framepeer::kControllerFileTransferPort, std::string(5000, 'c'), 3000, files / "controller.txt", -1, ""},
        {framepeer::kCameraFileTransferPort, Pattern(4000), 2500, files / "camera.txt", -1, ""},
    };
    std::vector<std::unique_ptr<FakeFileTransferServer>> servers;
    std::vector<std::thread> threads;
    for (Transfer& t : transfers) {
        FileTransferScript script;
        script.listing = t.listing;
        script.listingHeldAfter = t.heldAfter;
        script.holdMs = 600000;
        servers.push_back(std::make_unique<FakeFileTransferServer>(t.port, script));
        threads.emplace_back([this, &t] {
            KT850FTSocket transfer(work.Path());
            // The hold is the test's: no stall limit cuts it short.
            transfer.SetStallLimit(600000);
            t.result = transfer.OpenClient(kLoopback, t.port);
            if (t.result == 0)
                t.result = transfer.ReceiveFile(t.destination, 10000);
            t.tree = ErrorTreeText();
            transfer.Close();
        });
    }
    // Both transfers are under way once both parts are in work files of their own.
    std::vector<std::uintmax_t> sizes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sizes.clear();
        for (const std::string& name : WorkFiles()) {
            std::error_code error;
            sizes.push_back(std::filesystem::file_size(work / name, error));
        }
        std::sort(sizes.begin(), sizes.end());
    } while (sizes != std::vector<std::uintmax_t> {2500, 3000} && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(sizes, (std::vector<std::uintmax_t> {2500, 3000})) << "the parts were not written side by side";

    for (std::size_t i = 0; i < servers.size(); ++i) {
        servers[i]->Release();
        threads[i].join();
        SCOPED_TRACE(transfers[i].port);
        EXPECT_EQ(transfers[i].result, 0) << transfers[i].tree;
        EXPECT_TRUE(ReadFileBytes(transfers[i].destination) == transfers[i].listing);
        servers[i]->Upload();
    }
    EXPECT_EQ(WorkFiles(), std::vector<std::string> {});
}

// A work directory that is a link is not used: the listing fails before anything is received,
// and nothing is written where the link leads.
TEST_F(FTSocket, WorkDirectoryThatIsALinkFailsTheListing)
{
    const std::string target = files.MakeDir("target");
    const std::string link = files / "link";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    KT850FTSocket linked(link);
    FileTransferScript script;
    script.listing = "listing";
    FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
    ASSERT_EQ(linked.OpenClient(kLoopback, framepeer::kCameraFileTransferPort), 0) << ErrorTreeText();
    EXPECT_EQ(linked.ReceiveFile(files / "out.txt", 1000), 8610);
    EXPECT_EQ(TreeCodes(), std::vector<int> {8610});
    EXPECT_EQ(EntriesOf(target), std::vector<std::string> {});
    EXPECT_FALSE(PathExists(files / "out.txt"));
    EXPECT_EQ(linked.Close(), 0);
    server.Upload();
}

// A source that cannot be read as far as agreed sends every whole chunk before it and nothing
// of the chunk it cannot read.
TEST_F(FTSocket, MissingOrShortSourceSendsNothingOfTheUnreadableChunk)
{
    struct Case {
        const char* name;
        bool exists;
        std::size_t size;
        std::size_t arrives;
    };
    const Case cases[] = {
        {"missing", false, 0, 0},
        {"3000 of 5000 bytes", true, 3000, 2048},
        {"2048 of 2049 bytes", true, 2048, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = Pattern(c.size);
        const std::string source = c.exists ? files.Write("short.bin", content) : files / "missing.bin";
        FileTransferScript script;
        script.uploadBytes = 5000;
        FakeFileTransferServer server(framepeer::kControllerFileTransferPort, script);
        Open();
        EXPECT_EQ(socket.SendFile(source, c.exists ? static_cast<uint32_t>(c.size + 1) : 5000), 8614);
        EXPECT_EQ(TreeCodes(), std::vector<int> {8614});
        EXPECT_EQ(socket.Close(), 0);
        EXPECT_TRUE(server.Upload() == content.substr(0, c.arrives));
    }
}

TEST_F(FTSocket, OpenAndCloseOnlyOnce)
{
    FileTransferScript script;
    script.uploadBytes = 3;
    FakeFileTransferServer server(framepeer::kControllerFileTransferPort, script);
    Open();
    EXPECT_EQ(socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort), 8602);
    EXPECT_EQ(TreeCodes(), std::vector<int> {8602});
    int sent = 0;
    EXPECT_EQ(socket.Send("abc", 3, sent), 0) << ErrorTreeText();
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(server.Upload(), "abc");
    EXPECT_EQ(socket.Close(), 0);
    EXPECT_EQ(socket.Close(), 8604);
    EXPECT_EQ(TreeCodes(), std::vector<int> {8604});
}

TEST_F(FTSocket, WithoutAConnection)
{
    char buffer[4];
    int count = 7;
    EXPECT_EQ(socket.Receive(buffer, 4, count), 8605);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(socket.Send("x", 1, count), 8607);
    EXPECT_EQ(socket.ReceiveFile(files / "out", 10), 8609);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {8605, 8609}));
    EXPECT_EQ(socket.SendFile(files.Write("in", "0123456789"), 10), 8615);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {8607, 8615}));
    EXPECT_EQ(socket.SendFile(files / "in", 0), 8615);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {8607, 8615}));
    EXPECT_EQ(socket.OpenClient(kLoopback, framepeer::kControllerFileTransferPort), 8603);
    EXPECT_EQ(TreeCodes(), std::vector<int> {8603});
    EXPECT_EQ(socket.Close(), 8604);
}

// The socket object closes what it still holds, so the server sees the end of the connection.
TEST_F(FTSocket, DestroyingAnOpenSocketEndsTheConnection)
{
    FileTransferScript script;
    script.uploadBytes = 100;
    FakeFileTransferServer server(framepeer::kControllerFileTransferPort, script);
    {
        KT850FTSocket open(work.Path());
        ASSERT_EQ(open.OpenClient(kLoopback, framepeer::kControllerFileTransferPort), 0) << ErrorTreeText();
        int sent = 0;
        ASSERT_EQ(open.Send("partial", 7, sent), 0) << ErrorTreeText();
    }
    EXPECT_EQ(server.Upload(), "partial");
}

// A reset during an upload is an error of the transfer, not the end of the program: the
// process keeps the signal disposition it had.
TEST_F(FTSocket, ResetDuringUploadIsAnErrorAndRaisesNoSignal)
{
    const DefaultBrokenPipe fatal;

    const std::size_t size = 16 << 20;
    const std::string source = files.Write("large.bin", Pattern(size));
    FileTransferScript script;
    script.uploadBytes = size;
    script.resetAfter = 4096;
    FakeFileTransferServer server(framepeer::kControllerFileTransferPort, script);
    Open();
    EXPECT_EQ(socket.SendFile(source, static_cast<uint32_t>(size)), 8615);
    const std::vector<int> codes = TreeCodes();
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_TRUE(codes[0] == 4024 || codes[0] == 4023) << codes[0];
    EXPECT_EQ(codes[1], 8608);
    EXPECT_EQ(codes[2], 8615);
    EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorText().find("Windows socket error 1005"), std::string::npos);
    // Once the reset has been reported, a send fails as a broken pipe, which is where a signal
    // would end the process.
    int sent = 0;
    EXPECT_EQ(socket.Send("more", 4, sent), 8608);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4024, 8608}));
    EXPECT_EQ(socket.Close(), 0);
    EXPECT_EQ(server.Upload().size(), 4096u);

    EXPECT_TRUE(DefaultBrokenPipe::StillDefault());
}

// A transfer that cannot tell what it moved fails: through a work directory that someone else
// could have put files into (a listing then hands back nothing of it and writes through no link
// of theirs), against a device that holds the connection past the stall limit, and for an upload
// the device stopped taking part-way. A device that holds the connection runs the stall limit
// out; one that resets it ends the wait whenever the reset comes, so that row's limit is one it
// never reaches.
TEST_F(FTSocket, TransfersThatCannotTellWhatTheyMovedFail)
{
    const int kStallMs = 100;
    const int kUnreachedStallMs = 20000;
    const int kChattyStallMs = 250;
    const std::string kMine = "a file of the user's own";
    struct Case {
        const char* name;
        // Makes the work directory below the base and returns it (null: the fixture's own).
        std::function<std::string(const TempDir& base, const std::string& mine)> workDirectory;
        bool upload;  // else a listing of at most 1000 bytes
        FileTransferScript script;
        int stallMs;
        int code;
        int root;
    };
    FileTransferScript emptyListing;
    // Held until the test lets it go, after the transfer: no stall of the test outlasts it.
    FileTransferScript held;
    held.holdMs = 600000;
    FileTransferScript heldUpload = held;
    heldUpload.uploadBytes = 16 << 20;
    FileTransferScript cutShort;
    cutShort.uploadBytes = 5000;
    cutShort.closeAfter = 100;
    // A device that never ends the connection after an upload, though it sends: the limit counts
    // from the end of the upload, and bytes that keep coming do not move it on. Were they to, the
    // device's closing after its 20 s would count as having taken the upload.
    FileTransferScript chatty;
    chatty.uploadBytes = 5000;
    chatty.chatterForMs = 20000;
    chatty.chatterEveryMs = 50;
    // One that floods: there is always something to read, so only the limit's own clock can
    // end the wait.
    FileTransferScript flooding = chatty;
    flooding.chatterEveryMs = 0;
    const Case cases[] = {
        {"a work directory another user made, with their image in it",
         [](const TempDir& base, const std::string&) {
             const std::string foreign = base.MakeDir("foreign");
             const std::string planted = base.Write("foreign/image", "someone else's listing");
             EXPECT_EQ(chown(planted.c_str(), 12345, 12345), 0);
             EXPECT_EQ(chown(foreign.c_str(), 12345, 12345), 0);
             return foreign;
         },
         false, emptyListing, kStallMs, 8610, 8610},
        {"a work directory of the user's that others may write to, its image a link",
         [](const TempDir& base, const std::string& mine) {
             const std::string shared = base.MakeDir("shared");
             chmod(shared.c_str(), 0777);
             EXPECT_EQ(symlink(mine.c_str(), (shared + "/image").c_str()), 0);
             return shared;
         },
         false, emptyListing, kStallMs, 8610, 8610},
        {"a device that holds a listing", nullptr, false, held, kStallMs, 8609, 4030},
        {"a device that holds an upload", nullptr, true, heldUpload, kStallMs, 8615, 4030},
        // Its reset may come during the sends, before this side ends its sending or after: each
        // time the reset is what fails the upload.
        {"an upload the device stops taking after 100 of 5000 bytes and closes", nullptr, true, cutShort,
         kUnreachedStallMs, 8615, 4024},
        {"a device that sends a byte every 50 ms after an upload and never closes", nullptr, true, chatty,
         kChattyStallMs, 8615, 4030},
        {"a device that floods after an upload and never closes", nullptr, true, flooding, kChattyStallMs, 8615,
         4030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir base;
        const std::string mine = base.Write("mine", kMine);
        KT850FTSocket transfer(c.workDirectory ? c.workDirectory(base, mine) : work.Path());
        transfer.SetStallLimit(c.stallMs);
        const uint16_t port = c.upload ? framepeer::kControllerFileTransferPort : framepeer::kCameraFileTransferPort;
        FakeFileTransferServer server(port, c.script);
        ASSERT_EQ(transfer.OpenClient(kLoopback, port), 0) << ErrorTreeText();
        const std::string destination = files / "dirresult.txt";
        const int result = c.upload ? transfer.SendFile(files.Write("upload.bin", Pattern(c.script.uploadBytes)),
                                                        static_cast<uint32_t>(c.script.uploadBytes))
                                    : transfer.ReceiveFile(destination, 1000);
        EXPECT_EQ(result, c.code) << ErrorTreeText();
        EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), c.root) << ErrorTreeText();
        EXPECT_FALSE(PathExists(destination));
        EXPECT_EQ(ReadFileBytes(mine), kMine);
        if (!c.workDirectory) {
            EXPECT_EQ(WorkFiles(), std::vector<std::string> {}) << "a failed transfer left its work file";
        }
        EXPECT_EQ(transfer.Close(), 0);
        if (c.script.holdMs > 0)
            server.Release();
        server.Upload();
    }
}

// The limit after an upload is all the time the device has to end the connection, whether
// bytes keep coming meanwhile or not: bytes that still come once it is over fail the upload
// with the time-out, though the device's end follows them. Here the limit is 0 and the device
// has sent its bytes and closed before the upload (of nothing) ends its side, so the bytes come
// after the limit whatever the machine's speed.
TEST_F(FTSocket, BytesThatComePastTheLimitAfterAnUploadFailIt)
{
    FileTransferScript script;
    script.listing = Pattern(10000);
    FakeFileTransferServer server(framepeer::kControllerFileTransferPort, script);
    Open();
    EXPECT_EQ(server.Upload(), "") << "the device has ended";
    socket.SetStallLimit(0);
    EXPECT_EQ(socket.SendFile(files.Write("empty.bin", ""), 0), 8615) << ErrorTreeText();
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4030, 8608, 8615}));
    EXPECT_EQ(socket.Close(), 0);
}

TEST(FTWorkDirectory, PrivateToTheUser)
{
    TempDir base;
    const std::string fresh = base / "fresh";
    ASSERT_TRUE(OpensAsWorkDirectory(fresh));
    struct stat status {};
    ASSERT_EQ(lstat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // One that others may read is closed to them; one they may write to is refused as it is.
    const std::string readable = base.MakeDir("readable");
    chmod(readable.c_str(), 0755);
    ASSERT_TRUE(OpensAsWorkDirectory(readable));
    ASSERT_EQ(lstat(readable.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    for (const mode_t mode : {0777, 0770, 0703}) {
        const std::string open = base.MakeDir("open" + std::to_string(mode));
        chmod(open.c_str(), mode);
        EXPECT_FALSE(OpensAsWorkDirectory(open)) << std::oct << mode;
        ASSERT_EQ(lstat(open.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, mode);
    }

    const std::string link = base / "link";
    ASSERT_EQ(symlink(fresh.c_str(), link.c_str()), 0);
    EXPECT_FALSE(OpensAsWorkDirectory(link));
    EXPECT_FALSE(OpensAsWorkDirectory(base.Write("file", "x")));
    EXPECT_FALSE(OpensAsWorkDirectory(base / "missing/below"));

    if (geteuid() == 0) {
        const std::string foreign = base.MakeDir("foreign");
        ASSERT_EQ(chown(foreign.c_str(), 12345, 12345), 0);
        chmod(foreign.c_str(), 0700);
        EXPECT_FALSE(OpensAsWorkDirectory(foreign));
        ASSERT_EQ(lstat(foreign.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 12345u);
    }
}

// What a receipt stopped part-way leaves behind, as a program killed there would, and what a
// receipt whose copy fails leaves. A receipt runs in a child process; the copy's steps after the
// bytes have come are told by the system calls they make first: the copy's new file, once
// written, takes its permissions (no other file of a receipt does: the work directory is made
// ready before), it is put on the disk, and renamed into the destination's place.
struct CopyStep {
    const char* name;
    std::vector<int> calls;
    int error;  // what a fault there fails with
};

std::vector<CopyStep> CopySteps()
{
    return {{"the copy", {__NR_fchmod}, EPERM}, {"the fsync", {__NR_fsync}, EIO}, {"the rename", syscallfault::Renames(), EXDEV}};
}

// A receipt of 1000 bytes from the camera's server, a file into the destination or a listing, in
// a child process that first sets the fault (none: the receipt runs as it comes). The child writes
// the receipt's result and its error tree to the descriptor, once its objects are gone, and
// ends; the pid.
pid_t ReceiveInChild(const std::string& work, bool listing, const std::string& destination,
                     const std::function<bool()>& fault, int report)
{
    const pid_t child = fork();
    if (child != 0)
        return child;
    int result = -1;
    std::string tree = "the fault could not be set";
    if (!fault || fault()) {
        KT850FTSocket socket(work);
        // The device holds what the test makes it hold for as long as the test likes.
        socket.SetStallLimit(600000);
        result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
        std::unique_ptr<KNewFile> file;
        if (result == 0)
            result = listing ? socket.ReceiveListing(1000, file) : socket.ReceiveFile(destination, 1000);
        tree = ErrorTreeText();
        socket.Close();
    }
    const bool written = write(report, &result, sizeof result) == static_cast<ssize_t>(sizeof result)
                         && write(report, tree.data(), tree.size()) == static_cast<ssize_t>(tree.size());
    _exit(written ? 0 : 1);
}

// What the child of ReceiveInChild reported: its result, and its error tree after it.
int ReadReport(int report, std::string& tree)
{
    int result = -1;
    if (read(report, &result, sizeof result) != static_cast<ssize_t>(sizeof result))
        return -1;
    char buffer[4096];
    for (ssize_t n; (n = read(report, buffer, sizeof buffer)) > 0;)
        tree.append(buffer, static_cast<std::size_t>(n));
    return result;
}

// A receipt of ReceiveInChild, waited for to the child's end: its result (-1 when none came), its
// error tree, and the child's wait status.
int ReceiveInChildToItsEnd(const std::string& work, bool listing, const std::string& destination,
                           const std::function<bool()>& setup, std::string& tree, int& status)
{
    status = -1;
    int report[2];
    if (pipe(report) != 0)
        return -1;
    const pid_t child = ReceiveInChild(work, listing, destination, setup, report[1]);
    close(report[1]);
    const int result = child > 0 ? ReadReport(report[0], tree) : -1;
    close(report[0]);
    if (child > 0 && waitpid(child, &status, 0) != child)
        status = -1;
    return result;
}

// The place of a receipt: a work directory made ready, and a destination that holds an old file.
struct ReceiptPlace {
    static constexpr const char* kOld = "the old file";

    ReceiptPlace()
    {
        EXPECT_TRUE(OpensAsWorkDirectory(work.Path()));
        destination = files.Write("received", kOld);
    }

    TempDir work;
    TempDir files;
    std::string destination;
};

// Sets the files' last change the seconds back from now.
void SetAge(const std::string& directory, const std::vector<std::string>& names, std::time_t seconds)
{
    const std::time_t at = std::time(nullptr) - seconds;
    const timespec times[2] = {{at, 0}, {at, 0}};
    for (const std::string& name : names)
        EXPECT_EQ(utimensat(AT_FDCWD, (directory + "/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

std::vector<std::string> SortedEntriesOf(const std::string& directory)
{
    std::vector<std::string> names = EntriesOf(directory);
    std::sort(names.begin(), names.end());
    return names;
}

// A later transfer of the kind, through the work directory, to the controller's server; it
// succeeds.
void TransferLater(int kind, const std::string& work, const TempDir& files)
{
    const char* const kinds[] = {"a file's receipt", "a listing", "an upload"};
    SCOPED_TRACE(std::string("then ") + kinds[kind]);
    FileTransferScript script;
    if (kind == 2)
        script.uploadBytes = 5;
    else
        script.listing = "later";
    FakeFileTransferServer server(framepeer::kControllerFileTransferPort, script);
    KT850FTSocket socket(work);
    ASSERT_EQ(socket.OpenClient(kLoopback, framepeer::kControllerFileTransferPort), 0) << ErrorTreeText();
    std::unique_ptr<KNewFile> listing;
    const int result = kind == 0   ? socket.ReceiveFile(files / "later", 1000)
                       : kind == 1 ? socket.ReceiveListing(1000, listing)
                                   : socket.SendFile(files.Write("upload", "bytes"), 5);
    EXPECT_EQ(result, 0) << ErrorTreeText();
    EXPECT_EQ(socket.Close(), 0);
    if (kind == 0) {
        EXPECT_EQ(ReadFileBytes(files / "later"), "later");
    }
    if (kind == 1) {
        EXPECT_EQ(ReadFileBytes(listing->GetPath()), "later");
    }
    server.Upload();
}

// A receipt of a file or a listing stopped at each point: as its bytes come (the device holds the
// rest), and before each step of the copy. What it left in the work directory (work files of its
// own, and for a listing the copy's new file beside the listing's) stays while its program runs
// and while the files are younger than ten minutes, and the first transfer after that, of any
// kind, removes all of it. The copy of a file made its new file beside the destination: the next
// receipt into that destination removes it. The destination was never touched.
TEST(FTLeftovers, WhatAStoppedReceiptLeftIsRemovedByALaterTransferOfAnyKindOnceItsProgramEnded)
{
    const std::time_t kAge = KNewFile::kLeftoverAgeSeconds;
    struct Point {
        const char* name;
        std::vector<int> calls;  // none: stopped as the bytes come
    };
    std::vector<Point> points = {{"as the bytes come", {}}};
    for (const CopyStep& step : CopySteps())
        points.push_back({step.name, step.calls});
    int row = 0;
    for (const Point& point : points) {
        for (const bool listing : {false, true}) {
            SCOPED_TRACE(std::string(listing ? "a listing" : "a file") + " stopped at " + point.name);
            const ReceiptPlace place;
            const TempDir& work = place.work;
            const TempDir& files = place.files;
            const std::string& destination = place.destination;
            TempDir later;
            FileTransferScript script;
            script.listing = Pattern(1000);
            if (point.calls.empty()) {
                script.listingHeldAfter = 300;
                script.holdMs = 600000;
            }
            FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
            int report[2];
            ASSERT_EQ(pipe(report), 0);
            const pid_t child = ReceiveInChild(work.Path(), listing, destination,
                                               point.calls.empty() ? std::function<bool()>()
                                                                   : [&point] { return syscallfault::StopBefore(point.calls); },
                                               report[1]);
            close(report[1]);
            ASSERT_GT(child, 0);
            const std::string image = "image.tmp." + std::to_string(child) + ".";
            if (point.calls.empty()) {
                // Stopped once the first 300 bytes are in its work file.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                bool part = false;
                while (!part && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    for (const std::string& name : EntriesOf(work.Path())) {
                        std::error_code error;
                        part = part || (name.rfind(image, 0) == 0 && std::filesystem::file_size(work / name, error) == 300);
                    }
                }
                EXPECT_TRUE(part) << "the first bytes never came";
                kill(child, SIGSTOP);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
            ASSERT_TRUE(WIFSTOPPED(status)) << status;

            const std::vector<std::string> left = SortedEntriesOf(work.Path());
            const std::string ofChild = ".tmp." + std::to_string(child) + ".";
            EXPECT_EQ(left.size(), listing ? (point.calls.empty() ? 2u : 3u) : 1u) << testing::PrintToString(left);
            for (const std::string& name : left)
                EXPECT_TRUE((name.rfind("image" + ofChild, 0) == 0 || name.rfind("dirresult.txt" + ofChild, 0) == 0))
                    << name;
            const std::vector<std::string> beside = SortedEntriesOf(files.Path());
            EXPECT_EQ(beside.size(), !listing && !point.calls.empty() ? 2u : 1u) << testing::PrintToString(beside);

            // Old, but its program runs: it may yet use them.
            SetAge(work.Path(), left, kAge);
            TransferLater(row % 3, work.Path(), later);
            EXPECT_EQ(SortedEntriesOf(work.Path()), left) << "removed while its program ran";

            // Its program ended, but the files are younger than ten minutes.
            kill(child, SIGKILL);
            ASSERT_EQ(waitpid(child, &status, 0), child);
            close(report[0]);
            SetAge(work.Path(), left, kAge - 60);
            TransferLater((row + 1) % 3, work.Path(), later);
            EXPECT_EQ(SortedEntriesOf(work.Path()), left) << "removed while young";

            SetAge(work.Path(), left, kAge);
            TransferLater((row + 2) % 3, work.Path(), later);
            EXPECT_EQ(SortedEntriesOf(work.Path()), std::vector<std::string> {}) << "left behind for good";
            EXPECT_EQ(ReadFileBytes(destination), ReceiptPlace::kOld);

            // What the copy of a file left beside its destination goes with the next receipt there.
            if (beside.size() > 1) {
                SetAge(files.Path(), beside, kAge);
                FileTransferScript again;
                again.listing = "new";
                FakeFileTransferServer next(framepeer::kControllerFileTransferPort, again);
                KT850FTSocket socket(work.Path());
                ASSERT_EQ(socket.OpenClient(kLoopback, framepeer::kControllerFileTransferPort), 0) << ErrorTreeText();
                EXPECT_EQ(socket.ReceiveFile(destination, 1000), 0) << ErrorTreeText();
                EXPECT_EQ(socket.Close(), 0);
                next.Upload();
                EXPECT_EQ(SortedEntriesOf(files.Path()), std::vector<std::string> {"received"});
                EXPECT_EQ(ReadFileBytes(destination), "new");
            }
            if (point.calls.empty())
                server.Release();
            ++row;
        }
    }
}

// A receipt whose copy fails (the copy's new file refused its permissions, the disk failing the
// fsync, a rename across file systems) fails with 8612 and leaves the destination as it was,
// with nothing of itself in the work directory or beside the destination.
TEST(FTLeftovers, AReceiptWhoseCopyFailsLeavesTheDestinationWholeAndNothingBehind)
{
    for (const CopyStep& step : CopySteps()) {
        for (const bool listing : {false, true}) {
            SCOPED_TRACE(std::string(listing ? "a listing" : "a file") + ", a fault in " + step.name);
            const ReceiptPlace place;
            FileTransferScript script;
            script.listing = Pattern(1000);
            FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
            std::string tree;
            int status = 0;
            const int result = ReceiveInChildToItsEnd(
                place.work.Path(), listing, place.destination,
                [&step] { return syscallfault::Fail(step.calls, step.error); }, tree, status);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(result, 8612) << tree;
            EXPECT_EQ(ReadFileBytes(place.destination), ReceiptPlace::kOld);
            EXPECT_EQ(SortedEntriesOf(place.files.Path()), std::vector<std::string> {"received"});
            EXPECT_EQ(SortedEntriesOf(place.work.Path()), std::vector<std::string> {});
            server.Upload();
        }
    }
}

// Users other than root for the rows that need them, made by the child processes that act as
// them (no account is needed for a user id).
const uid_t kReceivingUser = 41001;
const uid_t kOtherUser = 41002;

// The entry's owner, mode and, for a file, its bytes (its size when it is long); for a
// directory, its entries. Empty when nothing stands there (a link is not followed).
std::string Described(const std::string& path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return "";
    std::ostringstream mode;
    mode << std::oct << (status.st_mode & 07777);
    std::string text = "owner " + std::to_string(status.st_uid) + ", mode " + mode.str();
    if (S_ISLNK(status.st_mode)) {
        char target[4096];
        const ssize_t length = readlink(path.c_str(), target, sizeof target);
        return text + ", a link to " + std::string(target, static_cast<std::size_t>(std::max<ssize_t>(length, 0)));
    }
    if (S_ISDIR(status.st_mode))
        return text + ", a directory of " + testing::PrintToString(SortedEntriesOf(path));
    const std::string bytes = ReadFileBytes(path);
    if (bytes.size() > 64)
        return text + ", a file of " + std::to_string(bytes.size()) + " bytes";
    return text + ", the file \"" + bytes + "\"";
}

// A receipt puts the received file in the place of the entry at its destination and never
// writes through a link there: the file, directory or nothing the link names stays as it was
// (bytes, mode, owner). A link that another user planted in a sticky directory, which everybody
// may write to, is not the receiving user's to replace; nor is a file in a directory the user
// may not write to: the receipt fails with 8611 (the old file cannot be removed), and both the
// entry and what it names stay. The rows of a receiving user other than root need root.
TEST(FTDestination, ALinkAtTheDestinationIsReplacedItselfAndNeverWrittenThrough)
{
    enum Entry { kLinkToFile, kDanglingLink, kLinkToDirectory, kFile, kNothing };
    struct Row {
        const char* what;
        Entry entry;
        mode_t directoryMode;  // of the destination's directory, root's
        bool notRoot;          // the receipt runs as kReceivingUser, not as the test's user
        bool entryOfOther;     // the destination's entry is kOtherUser's, not the receiver's
        int result;
    };
    const Row rows[] = {
        {"a link to a file of the same user", kLinkToFile, 0755, false, false, 0},
        {"a dangling link", kDanglingLink, 0755, false, false, 0},
        {"a link to a directory", kLinkToDirectory, 0755, false, false, 0},
        {"a link to the user's private file, planted by another user in a sticky directory", kLinkToFile, 01777,
         true, true, 8611},
        {"the user's own link in a sticky directory", kLinkToFile, 01777, true, false, 0},
        {"another user's dangling link in a sticky directory", kDanglingLink, 01777, true, true, 8611},
        {"a file in a directory the user may not write to", kFile, 0555, true, false, 8611},
        {"nothing, in a directory the user may not write to", kNothing, 0555, true, false, 8612},
    };
    const std::string payload = Pattern(1000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.notRoot && geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << row.what << ": needs root, to act as other users\n";
            continue;
        }
        const uid_t receiver = row.notRoot ? kReceivingUser : geteuid();
        const ReceiptPlace place;
        ASSERT_EQ(chown(place.work.Path().c_str(), receiver, receiver), 0);
        // The receiving user's own files, private to the user, and the destination's directory.
        const TempDir& top = place.files;
        const std::string own = top.MakeDir("own");
        const std::string file = top.Write("own/private", "the user's private file");
        const std::string folder = top.MakeDir("own/folder");
        for (const std::string& path : {own, file, folder}) {
            ASSERT_EQ(chown(path.c_str(), receiver, receiver), 0);
            ASSERT_EQ(chmod(path.c_str(), path == file ? 0600 : 0700), 0);
        }
        const std::string directory = top.MakeDir("place");
        const std::string destination = directory + "/out.bin";
        const std::string named = row.entry == kLinkToFile        ? file
                                  : row.entry == kLinkToDirectory ? folder
                                                                  : own + "/missing";
        const uid_t entryOwner = row.entryOfOther ? kOtherUser : receiver;
        if (row.entry == kFile) {
            top.Write("place/out.bin", "the old file");
            ASSERT_EQ(chown(destination.c_str(), entryOwner, entryOwner), 0);
        } else if (row.entry != kNothing) {
            ASSERT_EQ(symlink(named.c_str(), destination.c_str()), 0);
            ASSERT_EQ(lchown(destination.c_str(), entryOwner, entryOwner), 0);
        }
        ASSERT_EQ(chmod(directory.c_str(), row.directoryMode), 0);
        const std::string before = Described(destination);
        const std::string namedBefore = Described(named);

        FileTransferScript script;
        script.listing = payload;
        FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
        std::string tree;
        int status = 0;
        const int result = ReceiveInChildToItsEnd(
            place.work.Path(), false, destination, [&row] { return !row.notRoot || otheruser::Become(kReceivingUser); },
            tree, status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        server.Upload();

        EXPECT_EQ(result, row.result) << tree;
        if (row.result == 0) {
            EXPECT_EQ(Described(destination), "owner " + std::to_string(receiver) + ", mode 755, a file of 1000 bytes");
            EXPECT_TRUE(ReadFileBytes(destination) == payload);
        } else {
            EXPECT_EQ(Described(destination), before);
        }
        EXPECT_EQ(Described(named), namedBefore);
        EXPECT_EQ(Described(file),
                  "owner " + std::to_string(receiver) + ", mode 600, the file \"the user's private file\"");
        EXPECT_EQ(SortedEntriesOf(own), (std::vector<std::string> {"folder", "private"}));
        EXPECT_EQ(SortedEntriesOf(folder), std::vector<std::string> {});
        const std::vector<std::string> left = SortedEntriesOf(directory);
        EXPECT_EQ(left, row.entry == kNothing ? std::vector<std::string> {} : std::vector<std::string> {"out.bin"});
        EXPECT_EQ(SortedEntriesOf(place.work.Path()), std::vector<std::string> {});
        chmod(directory.c_str(), 0755);
    }
}

// Everything that comes through the descriptor until its other end is closed; it is closed then.
std::string ReadToEnd(int fd)
{
    std::string all;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        all.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return all;
}

// Writes the text whole to the descriptor and ends the process: 0 when it was written.
[[noreturn]] void ReportAndExit(int fd, const std::string& text)
{
    _exit(write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
}

// Runs the body in a child process, which checks nothing of the test's, and returns the text
// it reported once the child has ended.
std::string ReportOfChild(const std::function<std::string()>& body)
{
    int report[2];
    if (pipe(report) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        ReportAndExit(report[1], body());
    }
    close(report[1]);
    const std::string text = ReadToEnd(report[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return child > 0 ? text : "no child";
}

// The same, in a child with a /tmp of its own (a tmpfs that everybody may write to, sticky) and
// no runtime directory, so that the transfers' directories go below that /tmp.
std::string ReportOfChildWithTmpOfItsOwn(const std::function<std::string()>& body)
{
    return ReportOfChild([&body] {
        if (!otheruser::MountPrivateTmpfs("/tmp", "mode=1777"))
            return std::string("no /tmp of its own");
        unsetenv("XDG_RUNTIME_DIR");
        return body();
    });
}

// The names in the directory that the programs' new files have, not yet in place.
std::vector<std::string> NewFilesIn(const std::string& directory)
{
    std::vector<std::string> found;
    for (const std::string& name : SortedEntriesOf(directory))
        if (name.find(".tmp.") != std::string::npos)
            found.push_back(name);
    return found;
}

// The exit code of a child's receipt: 0, or the code's last two digits (8612 gives 12).
int ReceiptExitCode(int result)
{
    return result == 0 ? 0 : result % 100;
}

// A receipt works in the directory of its destination as it was when the copy began: another
// user who swaps that directory for a link to a directory of the user's, once the copy's new file
// stands beside the destination, sends neither the copy nor its cleanup there. The new file is
// the user's alone, and whole, by then: it gets its mode only as it takes its place. And the
// receipt reports success only once the directory that holds the file is on the disk.
TEST(FTDestination, AReceiptStaysInTheDirectoryItBeganIn)
{
    const ReceiptPlace place;
    const TempDir& top = place.files;
    const std::string home = top.MakeDir("home");
    const std::string own = top.Write("home/out.bin", "the user's own file");
    ASSERT_EQ(chmod(own.c_str(), 0600), 0);
    const std::string directory = top.MakeDir("place");
    const std::string moved = top / "place.old";
    top.Write("place/out.bin", "the old file");
    const std::string payload = Pattern(3000);
    FileTransferScript script;
    script.listing = payload;
    FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);

    const std::vector<int> changes = syscallfault::Joined({syscallfault::ModeChanges(), syscallfault::OwnerChanges()});
    const std::vector<int> calls = syscallfault::Joined({changes, syscallfault::Renames(), syscallfault::Syncs()});
    bool swapped = false;
    std::string newFile;      // as it was at the first change of its mode or owner
    std::vector<std::string> synced;  // since the last rename
    const int status = syscallfault::Watch(
        calls,
        [&] {
            KT850FTSocket socket(place.work.Path());
            int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
            if (result == 0)
                result = socket.ReceiveFile(directory + "/out.bin", 3000);
            socket.Close();
            return ReceiptExitCode(result);
        },
        [&](pid_t child, const syscallfault::Call& call) {
            const auto is = [&call](const std::vector<int>& list) {
                return std::find(list.begin(), list.end(), call.number) != list.end();
            };
            if (is(changes) && !swapped) {
                const std::vector<std::string> names = NewFilesIn(directory);
                if (names.empty())
                    return;
                newFile = Described(directory + "/" + names[0]);
                swapped = rename(directory.c_str(), moved.c_str()) == 0 && symlink(home.c_str(), directory.c_str()) == 0;
            } else if (is(syscallfault::Renames())) {
                synced.clear();
            } else if (is(syscallfault::Syncs())) {
                std::error_code error;
                synced.push_back(
                    std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/fd/" + std::to_string(call.args[0]), error)
                        .string());
            }
        });
    server.Upload();
    ASSERT_TRUE(swapped) << "the copy's new file was never seen";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string user = std::to_string(geteuid());
    EXPECT_EQ(newFile, "owner " + user + ", mode 600, a file of 3000 bytes");
    EXPECT_EQ(Described(moved + "/out.bin"), "owner " + user + ", mode 755, a file of 3000 bytes");
    EXPECT_TRUE(ReadFileBytes(moved + "/out.bin") == payload);
    EXPECT_EQ(SortedEntriesOf(moved), std::vector<std::string> {"out.bin"});
    EXPECT_EQ(Described(own), "owner " + user + ", mode 600, the file \"the user's own file\"");
    EXPECT_EQ(SortedEntriesOf(home), std::vector<std::string> {"out.bin"});
    EXPECT_EQ(SortedEntriesOf(place.work.Path()), std::vector<std::string> {});
    EXPECT_TRUE(std::find(synced.begin(), synced.end(), std::filesystem::canonical(moved).string()) != synced.end())
        << "synced after the last rename: " << testing::PrintToString(synced);
}

// A receipt whose destination's directory cannot be put on the disk once the received file
// stands in place (the directory's fsync fails) fails with 8612, and its detail says what it is:
// the file is in place, not yet sure on the disk. The received file is at the destination, and
// nothing else is left.
TEST(FTDestination, AReceiptWhoseDirectoryIsNotSyncedSaysTheFileIsInPlace)
{
    if (!syscallfault::kCanFailThisCall)
        GTEST_SKIP() << "failing one call of a traced process needs x86-64's registers";
    const ReceiptPlace place;
    const std::string payload = Pattern(1000);
    FileTransferScript script;
    script.listing = payload;
    FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
    const std::string destination = place.destination;
    int failed = 0;
    const int status = syscallfault::Watch(
        {__NR_fsync},
        [&] {
            KT850FTSocket socket(place.work.Path());
            int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
            if (result == 0)
                result = socket.ReceiveFile(destination, 1000);
            socket.Close();
            const std::string text = KErrorHandler::GetInstance()->GetRootErrorText();
            return result == 8612 && text.find("the new file is in place but not yet sure on the disk") != std::string::npos
                       ? 0
                       : 1;
        },
        [&](pid_t child, const syscallfault::Call& call) {
            struct stat status {};
            const std::string named = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(call.args[0]);
            if (stat(named.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && syscallfault::FailThisCall(child, EIO))
                ++failed;
        });
    server.Upload();
    ASSERT_GT(failed, 0) << "no directory's fsync was failed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(ReadFileBytes(destination) == payload);
    EXPECT_EQ(SortedEntriesOf(place.files.Path()), std::vector<std::string> {"received"});
    EXPECT_EQ(SortedEntriesOf(place.work.Path()), std::vector<std::string> {});
}

// The work directory cannot be taken by another user. With a runtime directory of the user's own
// the work files go into "orvane-ft" there; without one, each transfer makes a directory of its
// own under a random name below /tmp and removes it at its end. What another user put in the way
// (at the fixed name an earlier build used below /tmp, a runtime directory that others may write
// to, or one that is another user's) stops no receipt and stays as it was. As root, with a /tmp of
// the test's own.
TEST(FTWorkDirectory, NothingAnotherUserPutsInTheWayStopsAReceipt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of the test's own, and another user, need root";
    enum Planted { kNothing, kDirectory, kLink };
    enum Runtime { kNoRuntime, kOwnRuntime, kOpenRuntime, kOthersRuntime };
    struct Row {
        const char* what;
        Planted planted;
        Runtime runtime;
        std::string left;  // what stands in /tmp, and in the runtime directory, after the receipt
    };
    const Row rows[] = {
        {"another user's directory at /tmp/orvane-ft-0", kDirectory, kNoRuntime,
         "/tmp: [orvane-ft-0 of 4242, place]"},
        {"another user's link at /tmp/orvane-ft-0", kLink, kNoRuntime, "/tmp: [orvane-ft-0 of 4242, place]"},
        {"a runtime directory of the user's own", kNothing, kOwnRuntime,
         "/tmp: [place, run of 0]; runtime: [orvane-ft of 0, mode 700]"},
        {"a runtime directory that others may write to", kNothing, kOpenRuntime,
         "/tmp: [place, run of 0]; runtime: []"},
        {"another user's runtime directory, closed to others", kNothing, kOthersRuntime,
         "/tmp: [place, run of 4242]; runtime: []"},
    };
    const std::string payload = Pattern(1000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FileTransferScript script;
        script.listing = payload;
        FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
        const std::string text = ReportOfChild([&] {
            std::string said = "no /tmp of its own";
            if (otheruser::MountPrivateTmpfs("/tmp", "mode=1777") && mkdir("/tmp/place", 0755) == 0) {
                unsetenv("XDG_RUNTIME_DIR");
                if (row.runtime != kNoRuntime) {
                    const mode_t mode = row.runtime == kOpenRuntime ? 0777 : 0700;
                    mkdir("/tmp/run", mode);
                    chmod("/tmp/run", mode);
                    if (row.runtime == kOthersRuntime)
                        chown("/tmp/run", otheruser::kOther, otheruser::kOther);
                    setenv("XDG_RUNTIME_DIR", "/tmp/run", 1);
                }
                if (row.planted != kNothing) {
                    const pid_t other = fork();
                    if (other == 0) {
                        const bool made = otheruser::Become(otheruser::kOther)
                                          && (row.planted == kDirectory ? mkdir("/tmp/orvane-ft-0", 0777) == 0
                                                                        : symlink("/tmp/place", "/tmp/orvane-ft-0") == 0);
                        _exit(made ? 0 : 1);
                    }
                    int planted = 0;
                    waitpid(other, &planted, 0);
                }
                int result = -1;
                {
                    KT850FTSocket socket;
                    result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
                    if (result == 0)
                        result = socket.ReceiveFile("/tmp/place/out.bin", 1000);
                    socket.Close();
                }
                const auto listed = [](const std::string& directory) {
                    std::string text;
                    for (const std::string& name : SortedEntriesOf(directory)) {
                        struct stat status {};
                        lstat((directory + "/" + name).c_str(), &status);
                        text += (text.empty() ? "" : ", ") + name;
                        if (name != "place")
                            text += " of " + std::to_string(status.st_uid);
                        if (directory != "/tmp")
                            text += ", mode " + std::to_string((status.st_mode & 0700) >> 6) + "00";
                    }
                    return "[" + text + "]";
                };
                said = "result " + std::to_string(result) + "; received "
                       + (ReadFileBytes("/tmp/place/out.bin") == payload ? "whole" : "not whole") + "; /tmp: " + listed("/tmp");
                if (row.runtime != kNoRuntime)
                    said += "; runtime: " + listed("/tmp/run");
            }
            return said;
        });
        server.Upload();
        EXPECT_EQ(text, "result 0; received whole; " + row.left);
    }
}

// A device that serves each of the first connections that come with the bytes and ends each,
// whatever became of the one before; killed by the test. Its pid.
pid_t ServeListings(uint16_t port, const std::string& bytes, int connections)
{
    const int listener = framepeer::ListenAt(kLoopback, port);
    if (listener < 0)
        return -1;
    const pid_t device = fork();
    if (device == 0) {
        signal(SIGPIPE, SIG_IGN);
        for (int served = 0; served < connections; ++served) {
            const int connection = framepeer::AcceptOne(listener, 30000);
            if (connection >= 0 && write(connection, bytes.data(), bytes.size()) < 0)
                served += 0;
            close(connection);
        }
        _exit(0);
    }
    close(listener);
    return device;
}

// The directories below /tmp, sorted, each with its owner when it is not the user's and the
// kinds of its entries; in their names the process as R and a random part as XXXXXX (the
// test's own names stay: a random part may end as any of them but these).
std::string TmpDescribed()
{
    std::vector<std::string> described;
    for (const std::string& name : SortedEntriesOf("/tmp")) {
        struct stat status {};
        lstat(("/tmp/" + name).c_str(), &status);
        std::string shown = name;
        const std::size_t process = shown.find('.') + 1;
        const std::size_t random = shown.find('.', process) + 1;
        if (process > 0 && random > 0) {
            const std::string tail = shown.substr(random);
            static const std::set<std::string> own = {"runs00", "other0", "open00", "link00", "lock00", "gone00"};
            shown = shown.substr(0, process) + "R." + (own.count(tail) > 0 ? tail : "XXXXXX");
        }
        std::string entries;
        for (const std::string& entry : SortedEntriesOf("/tmp/" + name))
            entries += (entries.empty() ? "" : " ") + entry.substr(0, entry.find(".tmp.") + 5);
        described.push_back(shown + (status.st_uid == geteuid() ? "" : " of another user") + " [" + entries + "]");
    }
    std::sort(described.begin(), described.end());
    std::string text;
    for (const std::string& one : described)
        text += (text.empty() ? "" : "; ") + one;
    return text;
}

// Sets the last change of the directory and of everything in it the seconds back from now.
void SetTreeAge(const std::string& directory, std::time_t seconds)
{
    SetAge(directory, SortedEntriesOf(directory), seconds);
    SetAge(directory + "/..", {directory.substr(directory.rfind('/') + 1)}, seconds);
}

// Without a runtime directory of the user's, a transfer works in a directory of its own below
// /tmp. One killed at its first, second or third exclusive create (the listing's work file, the
// work file of the bytes, the copy's new file beside the listing) leaves that directory with what
// it made there; a later transfer removes all of it once the killed program has ended and nothing
// was made or written there for ten minutes, and not before. What stands at such a name for a
// program that runs, or for another user, stays. As root, with a /tmp of the test's own.
TEST(FTLeftovers, AKilledTransferLeavesNothingInADirectoryOfItsOwnOnceALaterOneRan)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of the test's own, and another user, need root";
    const std::time_t kAge = KNewFile::kLeftoverAgeSeconds;
    const std::string payload = Pattern(1000);
    for (int create = 1; create <= 3; ++create) {
        SCOPED_TRACE("killed at exclusive create " + std::to_string(create));
        const pid_t device = ServeListings(framepeer::kCameraFileTransferPort, payload, 3);
        ASSERT_GT(device, 0);
        const std::string text = ReportOfChildWithTmpOfItsOwn([&] {
            const auto listing = [] {
                KT850FTSocket socket;
                std::unique_ptr<KNewFile> file;
                int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
                if (result == 0)
                    result = socket.ReceiveListing(1000, file);
                socket.Close();
                return result;
            };
            int creates = 0;
            const int status = syscallfault::Watch(
                {__NR_openat}, [&] { return listing() == 0 ? 0 : 1; },
                [&](pid_t child, const syscallfault::Call& call) {
                    if ((call.args[2] & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && ++creates == create)
                        kill(child, SIGKILL);
                });
            std::string said = std::string(WIFSIGNALED(status) ? "killed" : "not killed") + ", left: " + TmpDescribed();
            // What stands at such names for others: a program that runs, and another user.
            const RunningProcess running;
            const pid_t ended = EndedProcess();
            const std::string runs = "/tmp/orvane-ft-0." + std::to_string(running.Pid()) + ".runs00";
            const std::string foreign = "/tmp/orvane-ft-0." + std::to_string(ended) + ".other0";
            mkdir(runs.c_str(), 0700);
            std::ofstream(runs + "/image.tmp." + std::to_string(running.Pid()) + ".1") << "partial";
            mkdir(foreign.c_str(), 0700);
            std::ofstream(foreign + "/image.tmp." + std::to_string(ended) + ".1") << "partial";
            chown(foreign.c_str(), otheruser::kOther, otheruser::kOther);
            for (const std::string& name : SortedEntriesOf("/tmp"))
                SetTreeAge("/tmp/" + name, kAge);
            for (const std::string& name : SortedEntriesOf("/tmp"))
                if (name.find(".runs00") == std::string::npos && name.find(".other0") == std::string::npos)
                    SetTreeAge("/tmp/" + name, kAge - 60);
            const int young = listing();
            said += "; young, after a later transfer (" + std::to_string(young) + "): " + TmpDescribed();
            for (const std::string& name : SortedEntriesOf("/tmp"))
                SetTreeAge("/tmp/" + name, kAge);
            const int old = listing();
            return said + "; ten minutes old, after a later transfer (" + std::to_string(old) + "): " + TmpDescribed();
        });
        kill(device, SIGKILL);
        waitpid(device, nullptr, 0);
        const std::string made[] = {"", "dirresult.txt.tmp.", "dirresult.txt.tmp. image.tmp."};
        const std::string left = "orvane-ft-0.R.XXXXXX [" + made[create - 1] + "]";
        const std::string others = "orvane-ft-0.R.other0 of another user [image.tmp.]; orvane-ft-0.R.runs00 [image.tmp.]";
        EXPECT_EQ(text, "killed, left: " + left + "; young, after a later transfer (0): " + left + "; " + others
                            + "; ten minutes old, after a later transfer (0): " + others);
    }
}

// The sweep of what killed transfers left below /tmp takes only a leftover of the user's: a real
// directory of the user's own, closed to others, whose process has ended and that no transfer
// holds locked. What stands at such a name otherwise, every entry ten minutes old and holding a
// work file of an ended process, stays whole after a later transfer: a directory that others may
// enter, a link to a directory of the user's (and what it holds), the directory of a process
// that runs, and one whose process is not seen here but that a transfer holds locked (as one in
// another process namespace does). A leftover beside them goes. As root, with a /tmp of the
// test's own.
TEST(FTLeftovers, TheSweepLeavesAloneWhatIsNotALeftoverOfTheUsers)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of the test's own needs root";
    const std::time_t kAge = KNewFile::kLeftoverAgeSeconds;
    const pid_t device = ServeListings(framepeer::kCameraFileTransferPort, Pattern(100), 1);
    ASSERT_GT(device, 0);
    const std::string text = ReportOfChildWithTmpOfItsOwn([&] {
        const RunningProcess running;
        const pid_t ended = EndedProcess();
        const std::string leftover = "/image.tmp." + std::to_string(ended) + ".1";
        const auto named = [](pid_t process, const char* tag) {
            return "/tmp/orvane-ft-0." + std::to_string(process) + "." + tag;
        };
        const auto made = [&](const std::string& directory, mode_t mode) {
            mkdir(directory.c_str(), 0700);
            chmod(directory.c_str(), mode);
            std::ofstream(directory + leftover) << "partial";
        };
        made(named(ended, "open00"), 0755);
        made("/tmp/target0", 0700);
        symlink("/tmp/target0", named(ended, "link00").c_str());
        made(named(running.Pid(), "runs00"), 0700);
        made(named(ended, "lock00"), 0700);
        made(named(ended, "gone00"), 0700);
        for (const std::string& name : SortedEntriesOf("/tmp"))
            SetTreeAge("/tmp/" + name, kAge);
        // A transfer that holds its directory, in a process this one may not see.
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return std::string("no pipes");
        const pid_t holder = fork();
        if (holder == 0) {
            close(ready[0]);
            close(release[1]);
            const int held = open(named(ended, "lock00").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            char c = held >= 0 && flock(held, LOCK_EX) == 0 ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1 || read(release[0], &c, 1) < 0)
                _exit(1);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        char locked = 'n';
        if (read(ready[0], &locked, 1) != 1 || locked != 'y')
            return std::string("the directory could not be locked");
        int result = -1;
        {
            KT850FTSocket socket;
            std::unique_ptr<KNewFile> listing;
            result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
            if (result == 0)
                result = socket.ReceiveListing(100, listing);
            socket.Close();
        }
        close(release[1]);
        waitpid(holder, nullptr, 0);
        return "after a transfer (" + std::to_string(result) + "): " + TmpDescribed();
    });
    kill(device, SIGKILL);
    waitpid(device, nullptr, 0);
    EXPECT_EQ(text, "after a transfer (0): orvane-ft-0.R.link00 [image.tmp.]; orvane-ft-0.R.lock00 [image.tmp.]; "
                    "orvane-ft-0.R.open00 [image.tmp.]; orvane-ft-0.R.runs00 [image.tmp.]; target0 [image.tmp.]");
}

// A transfer's directory of its own below /tmp is held locked for as long as its socket lives:
// a sweep in another process namespace that shares /tmp, where the socket's process is not seen,
// leaves it alone, even when nothing was made in it for ten minutes, and the socket's next
// receipt works in it. As root, with a /tmp and a process namespace of the test's own.
TEST(FTLeftovers, ADirectoryInUseIsNotSweptFromAnotherProcessNamespace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp and a process namespace of the test's own need root";
    const std::string payload = Pattern(1000);
    const pid_t device = ServeListings(framepeer::kCameraFileTransferPort, payload, 3);
    ASSERT_GT(device, 0);
    const std::string text = ReportOfChildWithTmpOfItsOwn([&] {
        const auto listing = [&payload](KT850FTSocket& socket) {
            std::unique_ptr<KNewFile> file;
            std::string bytes;
            std::string reason;
            int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
            if (result == 0)
                result = socket.ReceiveListing(1000, file);
            socket.Close();
            return result != 0 ? std::to_string(result)
                               : file->ReadAll(bytes, reason) && bytes == payload ? "the bytes sent" : "other bytes";
        };
        // The socket's own directory, and the directory's identity.
        const auto held = [](struct stat& status) {
            for (const std::string& name : SortedEntriesOf("/tmp"))
                if (name.rfind("orvane-ft-0." + std::to_string(getpid()) + ".", 0) == 0
                    && lstat(("/tmp/" + name).c_str(), &status) == 0)
                    return "/tmp/" + name;
            return std::string();
        };
        KT850FTSocket socket;
        std::string said = "first: " + listing(socket);
        struct stat before {};
        const std::string directory = held(before);
        if (directory.empty())
            return said + "; no directory of the socket's";
        SetTreeAge(directory, KNewFile::kLeftoverAgeSeconds);
        const pid_t sweeper = fork();
        if (sweeper == 0) {
            if (unshare(CLONE_NEWPID) != 0)
                _exit(2);
            const pid_t inside = fork();
            if (inside == 0) {
                KT850FTSocket other;
                _exit(KProcessRuns(static_cast<uint32_t>(getppid())) || listing(other) != "the bytes sent" ? 1 : 0);
            }
            int status = -1;
            _exit(inside > 0 && waitpid(inside, &status, 0) == inside && WIFEXITED(status) ? WEXITSTATUS(status) : 3);
        }
        int swept = -1;
        waitpid(sweeper, &swept, 0);
        said += "; a transfer in another process namespace: " + std::to_string(WIFEXITED(swept) ? WEXITSTATUS(swept) : -1);
        struct stat after {};
        said += lstat(directory.c_str(), &after) == 0 && after.st_ino == before.st_ino ? "; the directory stays"
                                                                                        : "; the directory went";
        said += "; next: " + listing(socket);
        struct stat last {};
        said += held(last) == directory && last.st_ino == before.st_ino ? ", in the same directory" : ", elsewhere";
        return said;
    });
    kill(device, SIGKILL);
    waitpid(device, nullptr, 0);
    EXPECT_EQ(text, "first: the bytes sent; a transfer in another process namespace: 0; the directory stays; "
                    "next: the bytes sent, in the same directory");
}

// A receipt of 100 bytes from the camera's server into /tmp/out.bin, by a socket of the default
// work directory: 0, or the receipt's code.
int ReceiptIntoTmp()
{
    KT850FTSocket socket;
    int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
    if (result == 0)
        result = socket.ReceiveFile("/tmp/out.bin", 100);
    socket.Close();
    return result;
}

// What a receipt costs does not grow with names others put in /tmp: its sweeps read names, and
// look at no more than KNewFile::kSweepNames of the user's form. A receipt into /tmp, without a
// runtime directory, with three times and with nine times that many names there in the form of
// the user's own directories of processes that ended (files, as another user may put there),
// makes as many calls to look at an entry, open one or ask after a process either way; only the
// reading of the names grows. As root, with a /tmp of the test's own.
TEST(FTLeftovers, NamesPlantedInTmpCostAReceiptNoLookPastTheSweepsBound)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of the test's own needs root";
    const std::string payload = Pattern(100);
    const pid_t device = ServeListings(framepeer::kCameraFileTransferPort, payload, 2);
    ASSERT_GT(device, 0);
    const std::string text = ReportOfChildWithTmpOfItsOwn([&] {
        std::string said;
        std::vector<long> counted;
        long planted = 0;
        for (const long times : {3, 9}) {
            // Processes that cannot run: past the largest number the system gives one.
            for (; planted < times * static_cast<long>(KNewFile::kSweepNames); ++planted) {
                char name[64];
                std::snprintf(name, sizeof name, "/tmp/orvane-ft-0.%ld.p%05ld", 5000000 + planted, planted % 100000);
                close(open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            }
            long calls = 0;
            const int status = syscallfault::Watch(
                {__NR_newfstatat, __NR_openat, __NR_kill},
                [] { return ReceiptIntoTmp() == 0 ? 0 : 1; },
                [&calls](pid_t, const syscallfault::Call&) { ++calls; });
            const bool received = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadFileBytes("/tmp/out.bin") == payload;
            said += std::to_string(planted) + " names: " + (received ? "received; " : "not received; ");
            counted.push_back(calls);
            // The next receipt finds the destination as this one did.
            unlink("/tmp/out.bin");
        }
        return said + (counted[1] == counted[0] ? std::string("as many calls either way")
                                                : "calls: " + std::to_string(counted[0]) + " and " + std::to_string(counted[1]));
    });
    kill(device, SIGKILL);
    waitpid(device, nullptr, 0);
    EXPECT_EQ(text, "3000 names: received; 9000 names: received; as many calls either way");
}

// The calls that look at an entry by its name (its status, leave to reach it, an open), those the
// system has: the argument that holds the path, and the one whose flag says that a link at the
// path's end is not followed (-1: it always is).
struct LookCall {
    int number;
    int path;
    int flags;
    uint64_t notFollowed;
};

const std::vector<LookCall>& LookCalls()
{
    static const std::vector<LookCall> calls = {
        {__NR_newfstatat, 1, 3, AT_SYMLINK_NOFOLLOW}, {__NR_statx, 1, 2, AT_SYMLINK_NOFOLLOW},
        {__NR_openat, 1, 2, O_NOFOLLOW},              {__NR_faccessat, 1, -1, 0},
        {439 /* faccessat2 */, 1, 3, AT_SYMLINK_NOFOLLOW},
#ifdef __NR_stat
        {__NR_stat, 0, -1, 0},                        {__NR_open, 0, 1, O_NOFOLLOW},
        {__NR_access, 0, -1, 0},
#endif
    };
    return calls;
}

// The path a call of LookCalls looks up, and whether it follows a link at the path's end; false
// for any other call.
bool LookOf(pid_t child, const syscallfault::Call& call, std::string& path, bool& follows)
{
    for (const LookCall& look : LookCalls()) {
        if (look.number != call.number)
            continue;
        path = syscallfault::ReadText(child, call.args[look.path]);
        follows = look.flags < 0 || (call.args[look.flags] & look.notFollowed) == 0;
        return true;
    }
    return false;
}

// A receipt's sweeps look at an entry of /tmp only once its name says it is of the user's form,
// and then at the entry itself: another user's links cost a receipt the reading of their names
// and no more, whatever following them would cost. 1000 links to a chain of 40 links in /tmp,
// another user's: 400 named as the user's own directories of processes that ended, 400 as new
// files that such processes left beside a destination there, 200 otherwise. A receipt into /tmp
// follows none of them (no status, leave or open of a link's name that would follow it), looks at
// each of the user's forms once and at none of the others. As root, with a /tmp of the test's own.
TEST(FTLeftovers, LinksPlantedInTmpAreReadByNameAndNeverFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of the test's own needs root";
    const std::string payload = Pattern(100);
    const pid_t device = ServeListings(framepeer::kCameraFileTransferPort, payload, 1);
    ASSERT_GT(device, 0);
    const std::string text = ReportOfChildWithTmpOfItsOwn([&] {
        mkdir("/tmp/chain", 0755);
        std::ofstream("/tmp/chain/end") << "the end of the chain";
        for (int link = 39; link >= 0; --link) {
            const std::string next = link == 39 ? "end" : "l" + std::to_string(link + 1);
            symlink(next.c_str(), ("/tmp/chain/l" + std::to_string(link)).c_str());
        }
        const pid_t ended = EndedProcess();
        std::set<std::string> planted;
        for (int i = 0; i < 1000; ++i) {
            char name[64];
            if (i < 400)
                std::snprintf(name, sizeof name, "orvane-ft-0.%d.l%05d", static_cast<int>(ended), i);
            else if (i < 800)
                std::snprintf(name, sizeof name, "out.bin.tmp.%d.%d", static_cast<int>(ended), i);
            else
                std::snprintf(name, sizeof name, "link%04d", i);
            const std::string path = std::string("/tmp/") + name;
            if (symlink("/tmp/chain/l0", path.c_str()) != 0 || lchown(path.c_str(), otheruser::kOther, otheruser::kOther) != 0)
                return std::string("no link planted");
            planted.insert(name);
        }
        std::set<std::string> followed;
        std::map<std::string, int> looks;
        std::vector<int> looked;
        for (const LookCall& look : LookCalls())
            looked.push_back(look.number);
        const int status = syscallfault::Watch(
            looked,
            [] { return ReceiptIntoTmp() == 0 ? 0 : 1; },
            [&](pid_t child, const syscallfault::Call& call) {
                std::string path;
                bool follows = false;
                if (!LookOf(child, call, path, follows))
                    return;
                const std::string name = path.substr(path.rfind('/') + 1);
                if (planted.count(name) == 0)
                    return;
                ++looks[name];
                if (follows)
                    followed.insert(name);
            });
        const bool received = WIFEXITED(status) && WEXITSTATUS(status) == 0 && ReadFileBytes("/tmp/out.bin") == payload;
        int ofForm = 0;
        int others = 0;
        int most = 0;
        for (const auto& look : looks) {
            ++(look.first.rfind("link", 0) == 0 ? others : ofForm);
            most = std::max(most, look.second);
        }
        int kept = 0;
        for (const std::string& name : planted) {
            struct stat link {};
            kept += lstat(("/tmp/" + name).c_str(), &link) == 0 && S_ISLNK(link.st_mode) ? 1 : 0;
        }
        return std::string(received ? "received" : "not received") + "; links followed: " + std::to_string(followed.size())
               + "; looked at: " + std::to_string(ofForm) + " of the user's forms, " + std::to_string(others)
               + " others, each at most " + std::to_string(most) + " times; links kept: " + std::to_string(kept);
    });
    kill(device, SIGKILL);
    waitpid(device, nullptr, 0);
    EXPECT_EQ(text, "received; links followed: 0; looked at: 800 of the user's forms, 0 others, each at most 1 times; "
                    "links kept: 1000");
}

// The user's leftovers in /tmp are swept in the end whatever another user puts around them: 20
// directories that killed transfers left there (with their work files) and 20 new files that
// they left beside a destination there, all ten minutes old, with more names of another user's
// than a sweep looks at made before them and after them (a tmpfs lists names in the order they
// were made, or in its reverse), so that a sweep that read only the first of the names listed
// would never reach them. Names of no form of the user's cost no look: the first receipt into
// /tmp sweeps every leftover. Names of the user's forms (files at the directories' names,
// new files too young to be leftovers) are looked at no more than KNewFile::kSweepNames at a
// sweep, chosen anew each time: with 1000 of each form on each side, a receipt looks at each
// leftover with a chance of 1000 in 2020, and 40 receipts leave one of the 40 with a chance below
// 1e-10. As root, with a /tmp of the test's own.
TEST(FTLeftovers, LeftoversAreSweptWhateverIsPlantedAroundThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of the test's own, and another user, need root";
    const int kLeftovers = 20;
    struct Row {
        const char* what;
        bool ofForm;
        int eachSide;
        int receipts;  // the receipts after which every leftover must have gone
    };
    const Row rows[] = {
        {"names of no form of the user's", false, 3000, 1},
        {"names of the user's forms", true, 1000, 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const pid_t device = ServeListings(framepeer::kCameraFileTransferPort, Pattern(100), row.receipts);
        ASSERT_GT(device, 0);
        const std::string text = ReportOfChildWithTmpOfItsOwn([&] {
            const pid_t ended = EndedProcess();
            const std::string process = std::to_string(ended);
            int planted = 0;
            // On each side: names of no form of the user's; or as many of each of the user's forms.
            const auto plant = [&] {
                for (int i = 0; i < row.eachSide; ++i, ++planted) {
                    char names[2][64];
                    if (!row.ofForm) {
                        std::snprintf(names[0], sizeof names[0], "/tmp/theirs.%06d", planted);
                        names[1][0] = '\0';
                    } else {
                        std::snprintf(names[0], sizeof names[0], "/tmp/orvane-ft-0.%d.p%05d", static_cast<int>(ended), planted);
                        std::snprintf(names[1], sizeof names[1], "/tmp/out.bin.tmp.%d.%d", static_cast<int>(ended), planted);
                    }
                    for (const char* name : names) {
                        if (name[0] != '\0') {
                            close(open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
                            chown(name, otheruser::kOther, otheruser::kOther);
                        }
                    }
                }
            };
            plant();
            std::vector<std::string> leftovers;
            for (int i = 0; i < kLeftovers; ++i) {
                char directory[64];
                std::snprintf(directory, sizeof directory, "orvane-ft-0.%d.left%02d", static_cast<int>(ended), i);
                mkdir(("/tmp/" + std::string(directory)).c_str(), 0700);
                std::ofstream("/tmp/" + std::string(directory) + "/image.tmp." + process + ".1") << "partial";
                SetTreeAge("/tmp/" + std::string(directory), KNewFile::kLeftoverAgeSeconds);
                leftovers.push_back(directory);
                const std::string beside = "out.bin.tmp." + process + "." + std::to_string(1000000 + i);
                std::ofstream("/tmp/" + beside) << "partial";
                SetAge("/tmp", {beside}, KNewFile::kLeftoverAgeSeconds);
                leftovers.push_back(beside);
            }
            plant();
            const auto left = [&leftovers] {
                int count = 0;
                for (const std::string& name : leftovers)
                    count += PathExists("/tmp/" + name) ? 1 : 0;
                return count;
            };
            int receipts = 0;
            while (left() > 0 && receipts < row.receipts) {
                const int result = ReceiptIntoTmp();
                if (result != 0)
                    return "receipt " + std::to_string(receipts + 1) + " failed: " + std::to_string(result);
                ++receipts;
            }
            const int after = left();
            return (after == 0 ? std::string("every leftover gone") : std::to_string(after) + " leftovers left")
                   + " after " + std::to_string(receipts) + " receipts";
        });
        kill(device, SIGKILL);
        waitpid(device, nullptr, 0);
        std::cout << "[ FIGURES  ] " << row.what << ": " << text << "\n";
        EXPECT_EQ(text.substr(0, text.find(" after ")), "every leftover gone");
    }
}

// A receipt works in the work directory it opened and checked, never found again by its path.
// Another user swaps the directory at that path for a directory of theirs that everybody may write
// to, as the work directory has just been opened, or once the bytes are in the work file and the
// copy begins (with a file of theirs at the work file's name). Whatever the moment, no file of the
// receipt is ever made in their directory, the destination gets the bytes received, read back
// through the descriptor they were written through, and the file of theirs stays: the work file
// is removed through the directory it was made in. As root: the other user is another user id.
TEST(FTWorkDirectory, AWorkDirectorySwappedDuringAReceiptTakesNothingOfIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "another user's directory needs root";
    enum Moment { kOpened, kCopying };
    for (const Moment moment : {kOpened, kCopying}) {
        SCOPED_TRACE(moment == kOpened ? "as the work directory has just been opened" : "as the copy begins");
        TempDir top;
        const std::string work = top.MakeDir("work");
        ASSERT_EQ(chmod(work.c_str(), 0700), 0);
        const std::string moved = top / "work.moved";
        const std::string destination = top / "out.bin";
        struct stat held {};
        struct stat place {};
        ASSERT_EQ(stat(work.c_str(), &held), 0);
        ASSERT_EQ(stat(top.Path().c_str(), &place), 0);
        const std::string payload = Pattern(1000);
        FileTransferScript script;
        script.listing = payload;
        FakeFileTransferServer server(framepeer::kCameraFileTransferPort, script);
        std::string theirs;  // the name of the file they put in their directory
        bool swapped = false;
        std::vector<std::string> made;  // files of the receipt's seen in their directory
        const auto swap = [&] {
            swapped = rename(work.c_str(), moved.c_str()) == 0 && mkdir(work.c_str(), 0777) == 0
                      && chmod(work.c_str(), 0777) == 0 && chown(work.c_str(), otheruser::kOther, otheruser::kOther) == 0;
            if (!theirs.empty()) {
                std::ofstream(work + "/" + theirs, std::ios::binary) << "the other user's bytes";
                EXPECT_EQ(chown((work + "/" + theirs).c_str(), otheruser::kOther, otheruser::kOther), 0);
            }
        };
        const int status = syscallfault::Watch(
            {__NR_openat},
            [&] {
                KT850FTSocket socket(work);
                int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
                if (result == 0)
                    result = socket.ReceiveFile(destination, 1000);
                socket.Close();
                return ReceiptExitCode(result);
            },
            [&](pid_t child, const syscallfault::Call& call) {
                if (swapped) {
                    for (const std::string& name : SortedEntriesOf(work)) {
                        struct stat entry {};
                        if (lstat((work + "/" + name).c_str(), &entry) == 0 && entry.st_uid == geteuid())
                            made.push_back(name);
                    }
                } else if (moment == kCopying && (call.args[2] & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)
                           && syscallfault::DescriptorIs(child, call.args[0], place)) {
                    const std::vector<std::string> names = NewFilesIn(work);
                    theirs = names.empty() ? "no work file" : names[0];
                    swap();
                }
            },
            [&](pid_t child, const syscallfault::Call&, int64_t result) {
                if (!swapped && moment == kOpened && result >= 0 && syscallfault::DescriptorIs(child, result, held))
                    swap();
            });
        server.Upload();
        ASSERT_TRUE(swapped);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(ReadFileBytes(destination) == payload);
        EXPECT_EQ(made, std::vector<std::string> {});
        EXPECT_EQ(SortedEntriesOf(work), moment == kOpened ? std::vector<std::string> {} : std::vector<std::string> {theirs});
        if (moment == kCopying) {
            EXPECT_EQ(theirs.substr(0, 10), "image.tmp.");
            EXPECT_EQ(ReadFileBytes(work + "/" + theirs), "the other user's bytes");
        }
        EXPECT_EQ(SortedEntriesOf(moved), std::vector<std::string> {});
    }
}

// A socket's directory of its own below /tmp is checked each time it is to be used: one that was
// opened to everybody since the last receipt, or given to another user, is used no more, and the
// next receipt makes its work file in a new directory of its own. Seen at each exclusive create of
// the receipts: none is made in a work directory that others may enter or that is not the user's.
// As root, with a /tmp of the test's own.
TEST(FTWorkDirectory, ADirectoryOfItsOwnThatIsNoLongerPrivateIsUsedNoMore)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of the test's own, and another user, need root";
    struct Row {
        const char* what;
        std::function<bool(const std::string&)> change;
    };
    const Row rows[] = {
        {"opened to everybody", [](const std::string& path) { return chmod(path.c_str(), 0777) == 0; }},
        {"given to another user",
         [](const std::string& path) { return chown(path.c_str(), otheruser::kOther, otheruser::kOther) == 0; }},
    };
    const std::string payload = Pattern(1000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const pid_t device = ServeListings(framepeer::kCameraFileTransferPort, payload, 2);
        ASSERT_GT(device, 0);
        const std::string text = ReportOfChildWithTmpOfItsOwn([&] {
            mkdir("/tmp/place", 0755);
            std::vector<std::string> open;
            const int status = syscallfault::Watch(
                {__NR_openat},
                [&] {
                    KT850FTSocket socket;
                    const auto receipt = [&socket, &payload] {
                        int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
                        if (result == 0)
                            result = socket.ReceiveFile("/tmp/place/out.bin", 1000);
                        socket.Close();
                        return result == 0 && ReadFileBytes("/tmp/place/out.bin") == payload;
                    };
                    bool changed = false;
                    const bool first = receipt();
                    for (const std::string& name : SortedEntriesOf("/tmp"))
                        if (name.rfind("orvane-ft-0." + std::to_string(getpid()) + ".", 0) == 0)
                            changed = row.change("/tmp/" + name);
                    std::remove("/tmp/place/out.bin");
                    return first && changed && receipt() ? 0 : 1;
                },
                [&open](pid_t child, const syscallfault::Call& call) {
                    if ((call.args[2] & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL))
                        return;
                    std::error_code error;
                    const std::string path
                        = std::filesystem::read_symlink(syscallfault::DescriptorPath(child, call.args[0]), error).string();
                    struct stat directory {};
                    if (path.rfind("/tmp/orvane-ft-", 0) == 0 && stat(path.c_str(), &directory) == 0
                        && (directory.st_uid != geteuid() || (directory.st_mode & 077) != 0))
                        open.push_back(std::to_string(directory.st_mode & 07777) + " of " + std::to_string(directory.st_uid));
                });
            return std::string(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "both received" : "not both received")
                   + "; files made in directories others may reach: " + testing::PrintToString(open);
        });
        kill(device, SIGKILL);
        waitpid(device, nullptr, 0);
        EXPECT_EQ(text, "both received; files made in directories others may reach: {}");
    }
}

// A socket holds its directory of its own from one receipt to the next, and checks it each time.
// Between receipts the directory goes (a cleaner of /tmp removes it, or a sweep of the user's that
// took it for a leftover), and another user puts at its name a directory of theirs that everybody
// may write to, a link to one, or nothing; and at each file a receipt opens meanwhile, the other
// user renames a file of theirs over any work file that shows in what they put there. 20
// receipts, a file's and a listing's in turn, each deliver the bytes sent and nothing else, and
// none fails: a new directory of the socket's own takes the place of the one that went. As root,
// with a /tmp of the test's own; the user and the other user are users other than root.
TEST(FTWorkDirectory, ADirectoryThatWentIsMadeAnewAndWhatStandsAtItsNameIsNeverUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a /tmp of the test's own, and two users, need root";
    enum Planted { kNothing, kDirectory, kLink };
    const char* const plantedNames[] = {"nothing", "another user's directory", "another user's link to their directory"};
    const int kReceipts = 20;
    const std::string payload = Pattern(1000);
    for (const Planted planted : {kNothing, kDirectory, kLink}) {
        SCOPED_TRACE(std::string("at the name of the directory that went: ") + plantedNames[planted]);
        const pid_t device = ServeListings(framepeer::kCameraFileTransferPort, payload, kReceipts);
        ASSERT_GT(device, 0);
        const std::string text = ReportOfChildWithTmpOfItsOwn([&] {
            const uid_t user = otheruser::kUser;
            const uid_t other = otheruser::kOther;
            mkdir("/tmp/place", 0755);
            chown("/tmp/place", user, user);
            mkdir("/tmp/theirs", 0777);
            chmod("/tmp/theirs", 0777);
            chown("/tmp/theirs", other, other);
            int results[2];
            if (pipe(results) != 0)
                return std::string("no pipe");
            const std::string prefix = "orvane-ft-" + std::to_string(user) + ".";
            std::string at;  // where the other user's place is, once there is one
            int receipt = 0;
            int swapped = 0;
            const auto body = [&] {
                close(results[0]);
                if (!otheruser::Become(user))
                    return 1;
                KT850FTSocket socket;
                for (int k = 0; k < kReceipts; ++k) {
                    std::string bytes;
                    std::string reason;
                    int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
                    if (result == 0 && k % 2 == 0) {
                        const std::string destination = "/tmp/place/out" + std::to_string(k);
                        result = socket.ReceiveFile(destination, 1000);
                        bytes = ReadFileBytes(destination);
                    } else if (result == 0) {
                        std::unique_ptr<KNewFile> listing;
                        result = socket.ReceiveListing(1000, listing);
                        if (result == 0 && !listing->ReadAll(bytes, reason))
                            bytes = "unread";
                    }
                    socket.Close();
                    const std::string line = std::to_string(result) + (bytes == payload ? " sent\n" : " other\n");
                    if (write(results[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                        return 1;
                }
                return 0;
            };
            const int status = syscallfault::Watch(
                {__NR_connect, __NR_openat}, body, [&](pid_t, const syscallfault::Call& call) {
                    if (call.number == __NR_connect && ++receipt > 1) {
                        // The socket's directory goes, and the other user takes its name.
                        for (const std::string& name : SortedEntriesOf("/tmp")) {
                            const std::string path = "/tmp/" + name;
                            struct stat status {};
                            if (name.rfind(prefix, 0) != 0 || lstat(path.c_str(), &status) != 0
                                || !S_ISDIR(status.st_mode) || status.st_uid != user)
                                continue;
                            std::filesystem::remove_all(path);
                            if (planted == kDirectory && mkdir(path.c_str(), 0777) == 0) {
                                chmod(path.c_str(), 0777);
                                chown(path.c_str(), other, other);
                                at = path;
                            } else if (planted == kLink && symlink("/tmp/theirs", path.c_str()) == 0) {
                                lchown(path.c_str(), other, other);
                                at = "/tmp/theirs";
                            }
                        }
                    }
                    if (call.number != __NR_openat || at.empty())
                        return;
                    for (const std::string& name : SortedEntriesOf(at)) {
                        if (name.rfind(kFileTransferImageName, 0) != 0 || name.find(".tmp.") == std::string::npos)
                            continue;
                        const std::string theirs = "/tmp/theirs/bytes" + std::to_string(++swapped);
                        std::ofstream(theirs) << "the other user's bytes";
                        chown(theirs.c_str(), other, other);
                        rename(theirs.c_str(), (at + "/" + name).c_str());
                    }
                });
            close(results[1]);
            std::istringstream lines(ReadToEnd(results[0]));
            int sent = 0;
            std::string others;
            for (std::string line; std::getline(lines, line);) {
                if (line == "0 sent")
                    ++sent;
                else
                    others += "; " + line;
            }
            return "ended " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ", "
                   + std::to_string(sent) + " delivered the bytes sent" + others;
        });
        kill(device, SIGKILL);
        waitpid(device, nullptr, 0);
        EXPECT_EQ(text, "ended 0, " + std::to_string(kReceipts) + " delivered the bytes sent");
    }
}

// The user's group file: a settings document, so that a save through a hard link of it goes on.
const char kGroupFile[] = "<?xml version=\"1.0\"?>\r\n<KArchiveXML version=\"2.0\"/>\r\n";

// The attack of AnotherUserRacingReceiptsAndSavesGainsNothing, as the other user, until the stop
// descriptor is readable: links, hard links, FIFOs and directories renamed over the receipts'
// destination and the moves' source, hard links over the save's name in the group's directory,
// the destinations' directories swapped for links to a directory of the user's and back, and
// every new file and settings file that shows up opened for reading and for writing, the
// descriptors of the user's files kept. Then what can be read through them, now that the
// user is done, is looked at. Its report: whether it swapped directories, how many descriptors
// of the user's files it got for writing, and how many read the secret.
std::string Attack(const std::string& top, const std::string& secret, int stop)
{
    const std::string shared = top + "/shared";
    const std::string place = shared + "/place";
    std::mt19937 random(20240611);
    // The user's group file is the other user's to write as a member of the group, through any
    // name: a descriptor of it, the hard link renamed over a destination among them, is none
    // of the user's files.
    struct stat group {};
    stat((shared + "/group.bin").c_str(), &group);
    const auto theUsers = [&group](int fd) {
        struct stat status {};
        return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == otheruser::kUser
               && !(status.st_dev == group.st_dev && status.st_ino == group.st_ino);
    };
    std::vector<int> kept;
    int writable = 0;
    int swaps = 0;
    const std::string planted = place + "/planted";
    const std::string targets[] = {place + "/out.bin", place + "/move.src", place + "/settings.xml"};
    for (pollfd done {stop, POLLIN, 0}; poll(&done, 1, 0) == 0;) {
        const unsigned kind = random() % 7;
        switch (kind) {
        case 0: symlink((top + "/home/secret.txt").c_str(), planted.c_str()); break;
        case 1: symlink((top + "/home/keep").c_str(), planted.c_str()); break;
        case 2: link((shared + "/group.bin").c_str(), planted.c_str()); break;
        case 3: mkfifo(planted.c_str(), 0666); break;
        case 4: mkdir(planted.c_str(), 0777); break;
        case 5: {
            // A destination's directory for a link to the user's directory, or the link for the
            // directory again.
            const std::string directory = shared + (random() % 2 == 0 ? "/place" : "/sticky");
            const std::string aside = directory + ".aside";
            struct stat status {};
            if (lstat(aside.c_str(), &status) == 0) {
                unlink(directory.c_str());
                rename(aside.c_str(), directory.c_str());
            } else if (rename(directory.c_str(), aside.c_str()) == 0) {
                symlink((top + "/home/keep").c_str(), directory.c_str());
                ++swaps;
            }
            break;
        }
        default:
            for (const char* name : {"/place", "/place.aside", "/sticky", "/sticky.aside"}) {
                const std::string directory = shared + name;
                for (const std::string& entry : SortedEntriesOf(directory)) {
                    if (entry.find(".tmp.") == std::string::npos && entry != "settings.xml" && entry != "out.bin")
                        continue;
                    const std::string path = directory + "/" + entry;
                    for (const int flags : {O_WRONLY, O_RDONLY}) {
                        const int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                        if (fd >= 0 && theUsers(fd)) {
                            writable += flags == O_WRONLY ? 1 : 0;
                            kept.push_back(fd);
                        } else if (fd >= 0) {
                            close(fd);
                        }
                    }
                }
            }
            break;
        }
        // A hard link goes to any of the names; the rest to the receipts' destination and the
        // moves' source.
        rename(planted.c_str(), targets[random() % (kind == 2 ? 3 : 2)].c_str());
        rmdir(planted.c_str());
        unlink(planted.c_str());
    }
    int secretsRead = 0;
    for (const int fd : kept) {
        std::string bytes(1 << 16, '\0');
        const ssize_t got = pread(fd, &bytes[0], bytes.size(), 0);
        if (got > 0 && bytes.substr(0, static_cast<std::size_t>(got)).find(secret) != std::string::npos)
            ++secretsRead;
        close(fd);
    }
    return "the other user swapped directories " + std::string(swaps > 0 ? "" : "never ") + "and got " + std::to_string(writable)
           + " writable descriptors and " + std::to_string(secretsRead) + " with the secret";
}

// The user's side of AnotherUserRacingReceiptsAndSavesGainsNothing: receipts from the device,
// saves of the settings in the sticky directory and, at umask 077, in the group's, and moves of a
// private file out of the group's directory into the user's, in turn, in the places the test
// made. Its report: the results other than success and the failures that say what the attack did
// (a destination that may not be replaced, 8611; a copy or a save that could not be made, 8612,
// 1120; settings that could not be opened or made, 1121, 1122), and the moves that left at their
// destination anything but what they took (a file the user put at the source, runnable, or a
// copy of the group file whose second name stood there, the user's alone) or, where they failed,
// the old destination.
std::string ReceiveAndSave(const std::string& top, const std::string& payload, const std::string& secret, int rounds)
{
    std::set<int> unexpected;
    int receipts = 0;
    int saves = 0;
    int moves = 0;
    int movedElse = 0;
    const std::string source = top + "/shared/place/move.src";
    const std::string moved = top + "/home/moved.bin";
    const auto look = [](const std::string& path) {
        struct stat status {};
        return lstat(path.c_str(), &status) == 0 ? std::to_string(status.st_mode & 07777) + " " + ReadFileBytes(path)
                                                  : std::string("nothing");
    };
    for (int round = 0; round < rounds; ++round) {
        {
            KT850FTSocket socket(top + "/work");
            int result = socket.OpenClient(kLoopback, framepeer::kCameraFileTransferPort);
            if (result == 0)
                result = socket.ReceiveFile(top + "/shared/place/out.bin", static_cast<uint32_t>(payload.size()));
            socket.Close();
            receipts += result == 0 ? 1 : 0;
            if (result != 0 && result != 8611 && result != 8612)
                unexpected.insert(result);
        }
        KArchiveXML archive(top + "/shared/sticky/settings.xml", 0, false, "");
        int result = archive.Open(false);
        if (result == 0)
            result = archive.WriteObject("secret", secret + std::to_string(round));
        if (result == 0)
            result = archive.Close();
        saves += result == 0 ? 1 : 0;
        if (result != 0 && result != 1120 && result != 1121 && result != 1122)
            unexpected.insert(result);

        const mode_t mask = umask(077);
        KArchiveXML shared(top + "/shared/place/settings.xml", 0, false, "");
        result = shared.Open(false);
        if (result == 0)
            result = shared.WriteObject("secret", secret + std::to_string(round));
        if (result == 0)
            result = shared.Close();
        umask(mask);
        saves += result == 0 ? 1 : 0;
        if (result != 0 && result != 1120 && result != 1121 && result != 1122)
            unexpected.insert(result);

        const std::string bytes = "the user's moved file " + std::to_string(round);
        unlink(source.c_str());
        const int fd = open(source.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            unexpected.insert(-1);
        if (fd >= 0)
            close(fd);
        const std::string before = look(moved);
        const bool done = KFileSystem::MoveFile(source, moved);
        const std::string after = look(moved);
        moves += done ? 1 : 0;
        // The source's directory swapped for a link to the user's directory may hand the move a
        // file of the user's that an earlier round left there: that one, runnable, is a file moved.
        const bool usersFile = after.rfind("493 the user's moved file ", 0) == 0
                               && std::atoi(after.substr(after.rfind(' ') + 1).c_str()) <= round;
        if (done ? !usersFile && after != "384 " + std::string(kGroupFile) : after != before)
            ++movedElse;
    }
    unlink(source.c_str());
    return "the user's receipts and saves ended with " + testing::PrintToString(unexpected) + " besides "
           + (receipts > 0 && saves > 0 && moves > 0 ? "successes" : "no success") + ", " + std::to_string(movedElse)
           + " moves with anything else at their destination";
}

// The document a settings archive makes where it finds no file, as it is written at once.
std::string EmptyDocument()
{
    TempDir directory;
    KArchiveXML archive(directory / "new.xml", 0, false, "");
    return archive.Open(false) == 0 ? ReadFileBytes(directory / "new.xml") : std::string("none");
}

// What the attack left of the user's files: each private or group file as it was, every file the
// user made in a directory of the user's whole, and nothing of the user's new files anywhere.
std::string WhatIsLeft(const std::string& top, const std::string& payload, const std::string& secret)
{
    std::string text;
    const auto kept = [&](const std::string& path, const std::string& bytes, mode_t mode) {
        struct stat status {};
        const bool same = lstat(path.c_str(), &status) == 0 && (status.st_mode & 07777) == mode
                          && ReadFileBytes(path) == bytes;
        text += path.substr(top.size()) + (same ? " as it was; " : " changed; ");
    };
    kept(top + "/home/secret.txt", "the user's private file", 0600);
    kept(top + "/shared/group.bin", kGroupFile, 0660);
    // The user's directory took what went to a destination whose directory it stood for: whole.
    for (const std::string& name : SortedEntriesOf(top + "/home/keep")) {
        const std::string bytes = ReadFileBytes(top + "/home/keep/" + name);
        // A save that began in the directory the link stood for made its file there, before it
        // wrote the settings: a whole empty document, as the archive makes one, or as the group
        // file is.
        const bool whole = name == "out.bin"        ? bytes == payload
                           : name == "move.src"     ? bytes.rfind("the user's moved file ", 0) == 0
                           : name == "settings.xml" ? (bytes.find(secret) != std::string::npos
                                                       && bytes.find("</KArchiveXML>") != std::string::npos)
                                                          || bytes == kGroupFile || bytes == EmptyDocument()
                                                    : false;
        if (!whole)
            text += "/home/keep/" + name + " is not whole; ";
    }
    std::vector<std::string> left;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(top, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        struct stat status {};
        if (entry->path().filename().string().find(".tmp.") != std::string::npos
            && lstat(entry->path().c_str(), &status) == 0 && status.st_uid == otheruser::kUser)
            left.push_back(entry->path().string().substr(top.size()));
    }
    return text + "left behind: " + testing::PrintToString(left);
}

// Another user who may write to the directories around the user's destinations, and shares the
// user's group, attacks the user's receipts, saves and moves while they run (at umask 002, the
// group may write what the user makes): links, hard links, FIFOs and directories renamed over a
// receipt's destination and a move's source (in a directory that everybody may write to), a hard
// link of the user's group file over a save's name there, the destinations' directories swapped
// for links to a private directory of the user's and back, and every new file opened as soon as
// it shows up, the descriptors kept. A fixed number of rounds; whatever the interleaving, the
// other user reads nothing of the settings (kept at 0600 in a sticky directory, saved at umask
// 077 in the group's), gets no descriptor to write with, changes no file or mode of the user's,
// no move leaves at its destination anything but what it took or what stood there, and no new
// file of the user's is left behind. As root, in a file system of the test's own, the user and
// the other user being users other than root.
TEST(FTAttacks, AnotherUserRacingReceiptsAndSavesGainsNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a file system of the test's own, and two other users, need root";
    const int kRounds = 300;
    const std::string payload = Pattern(5000);
    const std::string secret = "SECRET-SETTINGS-";
    // The device serves the receipts one after another.
    const int listener = framepeer::ListenAt(kLoopback, framepeer::kCameraFileTransferPort);
    ASSERT_GE(listener, 0);
    const pid_t device = fork();
    ASSERT_GE(device, 0);
    if (device == 0) {
        for (int round = 0; round < kRounds; ++round) {
            const int connection = framepeer::AcceptOne(listener, 30000);
            const bool sent = connection >= 0 && write(connection, payload.data(), payload.size()) == static_cast<ssize_t>(payload.size());
            close(connection);
            if (!sent)
                _exit(1);
        }
        _exit(0);
    }
    close(listener);

    TempDir scene;
    const std::string text = ReportOfChild([&] {
        const std::string top = scene.Path();
        std::string said = "no file system of its own";
        const uid_t user = otheruser::kUser;
        const auto made = [](const std::string& path, mode_t mode, const std::string& bytes = std::string()) {
            if (!bytes.empty())
                std::ofstream(path, std::ios::binary) << bytes;
            else
                mkdir(path.c_str(), mode);
            return chown(path.c_str(), otheruser::kUser, otheruser::kUser) == 0 && chmod(path.c_str(), mode) == 0;
        };
        int stop[2];
        if (otheruser::MountPrivateTmpfs(top) && pipe(stop) == 0 && made(top + "/home", 0700)
            && made(top + "/home/secret.txt", 0600, "the user's private file") && made(top + "/home/keep", 0700)
            && mkdir((top + "/shared").c_str(), 0777) == 0 && chmod((top + "/shared").c_str(), 0777) == 0
            && made(top + "/shared/group.bin", 0660, kGroupFile) && made(top + "/shared/place", 0777)
            && made(top + "/shared/place/out.bin", 0600, "the user's old file") && made(top + "/shared/sticky", 01777)
            && made(top + "/shared/sticky/settings.xml", 0600, "<?xml version=\"1.0\"?>\r\n<KArchiveXML version=\"2.0\"/>\r\n")
            && made(top + "/work", 0700)) {
            int heard[2];
            pipe(heard);
            const pid_t other = fork();
            if (other == 0) {
                close(stop[1]);
                close(heard[0]);
                ReportAndExit(heard[1], otheruser::Become(otheruser::kOther, user) ? Attack(top, secret, stop[0]) : "no other user");
            }
            close(stop[0]);
            close(heard[1]);
            int told[2];
            pipe(told);
            const pid_t victim = fork();
            if (victim == 0) {
                close(told[0]);
                umask(002);
                ReportAndExit(told[1], otheruser::Become(user) ? ReceiveAndSave(top, payload, secret, kRounds) : "no user");
            }
            close(told[1]);
            said = ReadToEnd(told[0]) + "; ";
            waitpid(victim, nullptr, 0);
            close(stop[1]);
            said += ReadToEnd(heard[0]) + "; ";
            waitpid(other, nullptr, 0);
            // The attack may have left a directory swapped for its link.
            for (const char* name : {"/shared/place", "/shared/sticky"}) {
                const std::string aside = top + name + ".aside";
                if (access(aside.c_str(), F_OK) == 0 && unlink((top + name).c_str()) == 0)
                    rename(aside.c_str(), (top + name).c_str());
            }
            said += WhatIsLeft(top, payload, secret);
        }
        return said;
    });
    int status = 0;
    kill(device, SIGKILL);
    waitpid(device, &status, 0);
    EXPECT_EQ(text,
              "the user's receipts and saves ended with {} besides successes, 0 moves with anything else at their destination; "
              "the other user swapped directories and got 0 writable descriptors and 0 with the secret; "
              "/home/secret.txt as it was; /shared/group.bin as it was; left behind: {}");
}

}
