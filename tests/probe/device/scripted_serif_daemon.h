#ifndef SCRIPTED_SERIF_DAEMON_H
#define SCRIPTED_SERIF_DAEMON_H

// The serial-interface daemon played in the test's own process on virtual time, at the far end of a
// unix socket pair, and the clock of the client's waits at once. Whenever the client reads the
// clock, the daemon takes the messages the client has written and writes what is due; while the
// client waits for an answer with nothing to read, time moves on to the next answer due within the
// wait, or to the wait's end. No wait takes real time, and a schedule gives one verdict on any
// machine.
//
// The daemon answers each message once and in order, each answer at the moment its plan gives
// (Moment), unless a stall holds it until the stall ends, whole or in pieces: the first piece at
// that moment, each further one at a later reading of the clock, which stands still in between, so
// that a client that waited for the rest on another clock would wait in vain. Each answer carries
// the number of the message it answers (counted from 0 on each connection) plus 1 in its reserved
// word, and its kind in the top byte of its msg_id; a poll's answer also in its 4-byte body. The
// client does not look at them; the test does.

#include "probe/device/serif.h"
#include "util/KClock.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

class ScriptedSerifDaemon {
public:
    enum class Moment {
        kWithinWait,        // before the wait of the call that sent the message ends
        kAfterWait,         // up to 150 ms after it
        kBetweenCalls,      // after it, before the next call begins
        kAheadOfNextCall,   // as the next call begins: there before that call sends
        kWithNextMessage,   // when the next message comes, ahead of that one's answer
        kNever,
    };

    // What the daemon does with the answer to a call's message; draw places it within its moment.
    struct Plan {
        Moment moment;
        uint32_t draw;
        bool pieces;
    };

    static constexpr uint32_t kReturnTag = 0x52000000;
    static constexpr uint32_t kBoardTag = 0x42000000;
    static constexpr int kLongestLateness = 150;
    static constexpr int kReadingsAtWaitEnd = 2;

    ScriptedSerifDaemon() { Open(); }
    ~ScriptedSerifDaemon() { Shut(); }
    ScriptedSerifDaemon(const ScriptedSerifDaemon&) = delete;
    ScriptedSerifDaemon& operator=(const ScriptedSerifDaemon&) = delete;

    const KClock& Clock() const { return clock_; }
    int Client() const { return client_; }

    // The moment on the daemon's clock, without the reading the client's are.
    int64_t Time() const { return now_; }

    // From the moment to the end no answer goes out: those due meanwhile go when it ends.
    void Stall(int64_t from, int64_t end)
    {
        stallFrom_ = from;
        stallEnd_ = end;
    }

    // A new connection, on which nothing is owed: what the old one had pending goes with it.
    void Reconnect()
    {
        Shut();
        Open();
    }

    // Moves the clock on to the moment and writes what is due by then; of an answer in pieces
    // only the first goes, the rest waits for the next call to read the clock.
    void AdvanceTo(int64_t moment)
    {
        now_ = std::max(now_, moment);
        Queue();
        while (!chunks_.empty() && chunks_.front().first)
            WriteChunk();
    }

    // The call about to begin: its message, when it sends one, is answered by the plan, and the
    // call after it begins at nextCall.
    void BeginCall(const Plan& plan, int64_t nextCall)
    {
        plan_ = plan;
        nextCall_ = nextCall;
        awaiting_ = false;
    }

    void EndCall() { awaiting_ = false; }

    // The messages taken on this connection.
    uint32_t Taken() const { return taken_; }

    // Whether the answer to the message has gone out whole, and the answer bytes up to its end.
    bool Delivered(uint32_t index) const { return ends_.count(index) > 0; }
    std::size_t EndOf(uint32_t index) const { return Delivered(index) ? ends_.at(index) : 0; }

    // The answer bytes the client has read on this connection.
    std::size_t BytesRead() const
    {
        int unread = 0;
        ioctl(client_, FIONREAD, &unread);
        return written_ - static_cast<std::size_t>(unread);
    }

    // How often the client waited on after its wait had ended.
    int Overruns() const { return overruns_; }

private:
    class VirtualClock : public KClock {
    public:
        explicit VirtualClock(ScriptedSerifDaemon& daemon) : daemon_(daemon) {}

        KMillisecondStamp Now() const override
        {
            const int64_t now = daemon_.Read();
            KMillisecondStamp stamp;
            stamp.seconds = static_cast<int32_t>(now / 1000);
            stamp.milliseconds = static_cast<uint16_t>(now % 1000);
            return stamp;
        }

        void Sleep(int milliseconds) const override { daemon_.AdvanceTo(daemon_.now_ + std::max(milliseconds, 0)); }

    private:
        ScriptedSerifDaemon& daemon_;
    };

    struct Pending {
        uint32_t index;
        int64_t due;
        bool withNextMessage;
        bool pieces;
        std::string bytes;
    };

    struct Chunk {
        uint32_t index;
        bool first;
        bool last;
        std::string bytes;
    };

    static std::string Word(uint32_t word) { return std::string(reinterpret_cast<const char*>(&word), sizeof word); }

    static std::string Header(uint32_t msgId, uint32_t replyId, uint32_t reserved, uint32_t length)
    {
        return Word(msgId) + Word(replyId) + Word(reserved) + Word(length);
    }

    void Open()
    {
        int pair[2] = {-1, -1};
        socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
        client_ = pair[0];
        end_ = pair[1];
        taken_ = 0;
        written_ = 0;
        inbox_.clear();
        pending_.clear();
        chunks_.clear();
        ends_.clear();
        awaiting_ = false;
        looksAtWaitEnd_ = 0;
        deadline_ = now_;
    }

    void Shut()
    {
        close(client_);
        close(end_);
    }

    // A reading of the clock by the client.
    int64_t Read()
    {
        const bool took = Take();
        Queue();
        // The reading that took the message starts the client's wait, at the moment it came.
        const bool idle = awaiting_ && !took && chunks_.empty() && BytesRead() == written_;
        if (!idle)
            looksAtWaitEnd_ = 0;
        if (!chunks_.empty())
            WriteChunk();
        else if (idle)
            MoveOn();
        return now_;
    }

    // Nothing to read while the client waits: to the next answer due within the wait, else to
    // the wait's end. There the call may read the clock kReadingsAtWaitEnd times and find
    // nothing, however it got there (the clock moved to it, or it read what a stall let go
    // at that moment first): the wait's last look, and its reading of the time as it settles
    // the call. Past that the clock moves only for a client that waits on longer than it may.
    void MoveOn()
    {
        const int64_t next = !pending_.empty() && !pending_.front().withNextMessage ? Goes(pending_.front().due)
                                                                                    : std::numeric_limits<int64_t>::max();
        if (now_ < deadline_) {
            now_ = std::max(now_, std::min(next, deadline_));
        } else if (looksAtWaitEnd_ >= kReadingsAtWaitEnd) {
            now_ += SERIF_ANSWER_WAIT_MS;
            ++overruns_;
        }
        Queue();
        if (!chunks_.empty())
            WriteChunk();
        else if (now_ >= deadline_)
            ++looksAtWaitEnd_;
    }

    // Takes the whole messages the client has written; whether there was one.
    bool Take()
    {
        char buffer[SERIFMSG_HEADERLEN + SERIFMSG_MAXLEN];
        for (ssize_t n; (n = recv(end_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            inbox_.append(buffer, static_cast<std::size_t>(n));
        bool took = false;
        while (inbox_.size() >= static_cast<std::size_t>(SERIFMSG_HEADERLEN)) {
            uint32_t words[4];
            std::memcpy(words, inbox_.data(), sizeof words);
            const std::size_t size = SERIFMSG_HEADERLEN + words[3];
            if (inbox_.size() < size)
                break;
            inbox_.erase(0, size);
            Answer(words[0], words[3]);
            took = true;
        }
        return took;
    }

    void Answer(uint32_t msgId, uint32_t length)
    {
        const uint32_t index = taken_++;
        for (Pending& waiting : pending_) {
            if (waiting.withNextMessage) {
                waiting.withNextMessage = false;
                waiting.due = now_;
            }
        }
        deadline_ = now_ + SERIF_ANSWER_WAIT_MS;
        awaiting_ = true;
        if (plan_.moment == Moment::kNever)
            return;
        Pending answer {index, Due(), plan_.moment == Moment::kWithNextMessage, plan_.pieces, {}};
        if (msgId == 0 && length == 0)
            answer.bytes = Header(kBoardTag | index, index + 1, index + 1, 4) + Word(index + 1);
        else
            answer.bytes = Header(kReturnTag | index, msgId, index + 1, 0);
        pending_.push_back(answer);
    }

    int64_t Due() const
    {
        const int64_t waitEnd = now_ + SERIF_ANSWER_WAIT_MS;
        switch (plan_.moment) {
        case Moment::kWithinWait:
            return now_ + plan_.draw % SERIF_ANSWER_WAIT_MS;
        case Moment::kAfterWait:
            return waitEnd + 1 + plan_.draw % kLongestLateness;
        case Moment::kBetweenCalls:
            return nextCall_ - 1 > waitEnd ? waitEnd + 1 + plan_.draw % (nextCall_ - 1 - waitEnd) : std::max(nextCall_, waitEnd + 1);
        case Moment::kAheadOfNextCall:
            // A call that begins as the wait before it ends gets it after it has sent.
            return std::max(nextCall_, waitEnd + 1);
        default:
            return std::numeric_limits<int64_t>::max();
        }
    }

    // When an answer due at the moment goes out: at the end of a stall that holds it.
    int64_t Goes(int64_t due) const { return due >= stallFrom_ && due < stallEnd_ ? stallEnd_ : due; }

    // Answers due by now, in order, become chunks to write: an answer waits for every one before it.
    void Queue()
    {
        while (!pending_.empty() && !pending_.front().withNextMessage && Goes(pending_.front().due) <= now_) {
            const Pending& answer = pending_.front();
            if (!answer.pieces) {
                chunks_.push_back({answer.index, true, true, answer.bytes});
            } else {
                // Cut twice within the header.
                chunks_.push_back({answer.index, true, false, answer.bytes.substr(0, 5)});
                chunks_.push_back({answer.index, false, false, answer.bytes.substr(5, 8)});
                chunks_.push_back({answer.index, false, true, answer.bytes.substr(13)});
            }
            pending_.pop_front();
        }
    }

    void WriteChunk()
    {
        const Chunk chunk = chunks_.front();
        chunks_.pop_front();
        // A client that gave the stream up has shut its end: what it would get is gone.
        if (!chunk.bytes.empty() && send(end_, chunk.bytes.data(), chunk.bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0)
            written_ += chunk.bytes.size();
        if (chunk.last)
            ends_[chunk.index] = written_;
    }

    VirtualClock clock_ {*this};
    int client_ = -1;
    int end_ = -1;
    int64_t now_ = 1000000;
    int64_t deadline_ = now_;
    int64_t nextCall_ = now_;
    int64_t stallFrom_ = 0;
    int64_t stallEnd_ = 0;
    bool awaiting_ = false;
    // The client's readings of the clock in a row, at or past the wait's end, that found nothing.
    int looksAtWaitEnd_ = 0;
    Plan plan_ {Moment::kWithinWait, 0, false};
    uint32_t taken_ = 0;
    std::size_t written_ = 0;
    std::string inbox_;
    std::deque<Pending> pending_;
    std::deque<Chunk> chunks_;
    std::map<uint32_t, std::size_t> ends_;
    int overruns_ = 0;
};

#endif
