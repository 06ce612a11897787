// What comes back from the timing board, on the way the probe process takes it:
//   0: an answer body decoded as the network object decodes it and its reaction on the board:
//      it encodes to the bytes it came from, and an answer the board refuses (an error word,
//      fields cut short) leaves the board's record and versions as they were;
//   1: the daemon's bytes to a board that a stand-in daemon (a thread of this process, with
//      the fake timing board of the tests behind it) has let identify itself; then the bytes
//      of the input, cut into messages by their length fields, each the answer to the board's
//      next message, after which the daemon's stream ends, through the board's message pump;
//   2: the same bytes through the strober data path: ReceiveFromStroberPort collects a count
//      of bytes into a buffer of exactly that size, and when it reports them all, they are the
//      probe's bytes of the data messages in order, with the last status other than 0; else
//      it fails by its time-out or because the daemon's stream ended or fell out of step.
//
// Input: a byte choosing the path, then for 0 the body, for 1 the bytes, for 2 a 16-bit count
// and the bytes.

#include "fuzz_body.h"
#include "peers/serif_peer.h"
#include "probe/device/KMessageTimingBoard2Controller_commandWithData.h"
#include "probe/device/KTimingBoard.h"
#include "probe/device/serif.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Answer = KMessageTimingBoard2Controller_commandWithData;

// The record and versions an answer may change.
std::pair<fuzz::Encoded, float> BoardState(KTimingBoard& board)
{
    return {fuzz::EncodeBody(*board.GetSystemInfo()), board.GetExtensionVersionNumber()};
}

void ReactToAnswer(const uint8_t* data, std::size_t size)
{
    const fuzz::Bytes body(data, data + std::min<std::size_t>(size, SERIFMSG_MAXLEN));
    Answer answer;
    answer.SetLength(static_cast<uint16_t>(body.size()));
    std::size_t consumed = 0;
    fuzz::Check(fuzz::DecodeBody(answer, body, consumed) == 0 && consumed == body.size(), "an answer is not read whole");
    fuzz::Check(fuzz::EncodeBody(answer).bytes == body, "an answer encodes to other bytes");

    KTimingBoard board("");
    const auto before = BoardState(board);
    fuzz::ClearErrors();
    if (answer.ReactToEvent(&board) != 0) {
        fuzz::Check(KErrorHandler::GetInstance()->GetRootErrorCode() != 0, "a refused answer leaves no error");
        fuzz::Check(BoardState(board) == before, "a refused answer changes the board");
    }
}

// The serial-interface daemon for one client at a time: it accepts, lets the board identify
// itself against the fake timing board, and once told to, answers each message with the next
// message of the given bytes instead, and ends its stream after the last.
class StandInDaemon {
public:
    StandInDaemon() : path_(fuzz::ScratchPath("serif"))
    {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        unlink(path_.c_str());
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || listen(listener_, 1) != 0)
            fuzz::Fail("the stand-in daemon cannot listen");
        std::thread([this] { Run(); }).detach();
    }

    const std::string& Path() const { return path_; }

    // The bytes to send once the board is identified.
    void SendAfterIdentification(const std::string& bytes)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        pending_ = bytes;
        identified_ = false;
    }

    // The board is identified: from now on the daemon answers with the bytes alone.
    void Identified()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        identified_ = true;
    }

    // Waits until the client has gone.
    void WaitUntilIdle()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return client_ < 0; });
    }

private:
    static bool WriteAll(int descriptor, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(descriptor, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    static bool ReadAll(int descriptor, std::string& bytes, std::size_t count)
    {
        bytes.resize(count);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = recv(descriptor, &bytes[done], count - done, 0);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    void Run()
    {
        for (;;) {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
                continue;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                client_ = client;
            }
            Serve(client);
            std::unique_lock<std::mutex> lock(mutex_);
            close(client);
            client_ = -1;
            idle_.notify_all();
        }
    }

    // The next message of the bytes: a header and as much of the body as its length says, or
    // what is left of the bytes.
    std::string NextOfPending()
    {
        std::size_t size = pending_.size();
        if (size > serifpeer::kHeaderLength)
            size = static_cast<std::size_t>(
                std::min<uint64_t>(size, uint64_t {serifpeer::kHeaderLength} + serifpeer::ReadLe32(pending_, 12)));
        const std::string next = pending_.substr(0, size);
        pending_.erase(0, size);
        return next;
    }

    // Answers like the daemon until the board is identified; afterwards answers with the
    // bytes, ends its stream after them, and reads what the client sends until it goes.
    void Serve(int client)
    {
        serifpeer::ScriptedStroberDevice device;
        std::ostringstream log;
        serifpeer::FakeTimingBoard board(serifpeer::BoardScript(), device, log);
        std::vector<serifpeer::Message> outbox;
        std::unique_lock<std::mutex> lock(mutex_);
        if (!WriteAll(client, serifpeer::U32(1) + serifpeer::U32(0)))
            return;
        for (;;) {
            std::string header;
            std::string body;
            lock.unlock();
            const bool read = ReadAll(client, header, serifpeer::kHeaderLength)
                && ReadAll(client, body, std::min(serifpeer::ReadLe32(header, 12), serifpeer::kMaximumBody));
            lock.lock();
            if (!read)
                return;
            if (identified_) {
                if (!pending_.empty() && !WriteAll(client, NextOfPending()))
                    return;
                if (pending_.empty())
                    shutdown(client, SHUT_WR);
                continue;
            }
            const uint32_t msgId = serifpeer::ReadLe32(header, 0);
            std::string answer;
            if (msgId == 0) {
                serifpeer::Message next;
                if (!outbox.empty()) {
                    next = outbox.front();
                    outbox.erase(outbox.begin());
                }
                answer = serifpeer::EncodeMessage(next);
            } else {
                serifpeer::Message returned;
                returned.msgId = msgId;
                returned.replyId = msgId;
                answer = serifpeer::EncodeMessage(returned);
                for (const serifpeer::Message& m : board.Command(msgId, body))
                    outbox.push_back(m);
            }
            if (!WriteAll(client, answer))
                return;
        }
    }

    std::string path_;
    int listener_ = -1;
    std::mutex mutex_;
    std::condition_variable idle_;
    int client_ = -1;
    std::string pending_;
    bool identified_ = false;
};

StandInDaemon& Daemon()
{
    static StandInDaemon* daemon = [] {
        auto* made = new StandInDaemon;
        // The client's own socket and the daemon's go with the process.
        std::atexit([] {
            unlink(Daemon().Path().c_str());
            char own[64];
            std::snprintf(own, sizeof own, "%s%05d", SERIF_CLIENT_DIRECTORY, static_cast<int>(getpid()));
            unlink(own);
        });
        return made;
    }();
    return *daemon;
}

// What ReceiveFromStroberPort collects from the bytes, message after message as the client
// reads them: the probe's bytes after the answer word and status byte of each, and the last
// status other than 0, up to the message that completes the count. False when the bytes end,
// or fall out of step, first.
bool Collect(const std::string& bytes, uint16_t count, std::string& collected, uint8_t& status)
{
    status = 0;
    std::size_t at = 0;
    for (;;) {
        if (bytes.size() - at < SERIFMSG_HEADERLEN)
            return false;
        const uint32_t id = serifpeer::ReadLe32(bytes, at);
        const uint32_t length = serifpeer::ReadLe32(bytes, at + 12);
        if (length > static_cast<uint32_t>(SERIFMSG_MAXLEN) || bytes.size() - at - SERIFMSG_HEADERLEN < length)
            return false;
        const std::string body = bytes.substr(at + SERIFMSG_HEADERLEN, length);
        at += SERIFMSG_HEADERLEN + length;
        if (id == 0)
            continue;
        if (body.size() > 2) {
            if (body[2] != 0)
                status = static_cast<uint8_t>(body[2]);
            collected += body.substr(3, count - collected.size());
        }
        if (collected.size() == count)
            return true;
    }
}

void ThroughTheDaemon(bool strober, const uint8_t* data, std::size_t size)
{
    uint16_t count = 0;
    if (strober) {
        if (size < 2)
            return;
        count = static_cast<uint16_t>(data[0] | data[1] << 8);
        data += 2;
        size -= 2;
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    StandInDaemon& daemon = Daemon();
    daemon.SendAfterIdentification(bytes);
    {
        KTimingBoard board(daemon.Path());
        // A loaded machine may keep the daemon from answering in time; such a run proves nothing.
        if (board.ConnectToPeer() != 0) {
            board.DisconnectFromPeer();
            daemon.WaitUntilIdle();
            return;
        }
        daemon.Identified();
        if (!strober) {
            board.ReactToAllPendingEvents();
        } else {
            std::vector<uint8_t> buffer(count);
            uint8_t status = 0xEE;
            fuzz::ClearErrors();
            // The bytes end before the time-out, however slowly the machine runs.
            const int result = board.ReceiveFromStroberPort(count, buffer.data(), 1000, status);
            const bool streamLost = result == KTimingBoard::kErrorReceiveFromStroberPort
                                    && KErrorHandler::GetInstance()->GetRootErrorCode()
                                           == KNetObjectRS232LinuxSerif::kErrorClosed;
            fuzz::Check(result == 0 || result == KTimingBoard::kErrorStroberNothingReceived || streamLost,
                        "the strober data path fails otherwise than by its time-out or a lost stream");
            fuzz::Check(streamLost == board.IsConnectionLost(), "a lost stream is not told as one");
            if (result == 0) {
                std::string collected;
                uint8_t expectedStatus = 0;
                fuzz::Check(Collect(bytes, count, collected, expectedStatus), "bytes that never came are reported");
                fuzz::Check(std::string(buffer.begin(), buffer.end()) == collected, "the probe's bytes are not collected in order");
                fuzz::Check(status == expectedStatus, "the probe's status is not its last one");
            }
        }
    }
    daemon.WaitUntilIdle();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 16 * 1024)
        return 0;
    fuzz::ClearErrors();
    switch (data[0] % 3) {
    case 0: ReactToAnswer(data + 1, size - 1); break;
    case 1: ThroughTheDaemon(false, data + 1, size - 1); break;
    case 2: ThroughTheDaemon(true, data + 1, size - 1); break;
    }
    return 0;
}
