#ifndef CLOCKED_DAEMON_H
#define CLOCKED_DAEMON_H

// The fake serial-interface daemon with its timing board and the fake touch probe, served in the
// test's own thread by the clock it is. Whenever the client reads the clock, the daemon accepts a
// client that waits, takes the messages written and sends what is due. While the daemon owes the
// client an answer and the client has nothing to read (a stall or a late spell holds the answer, or
// it never comes) within the wait of its last message, time moves on to the next answer due within
// that wait, or to its end; sleeping and the test move it on too, the daemon acting on every moment
// something falls due on the way. No wait takes real time: stalls of seconds and minutes of a
// silent probe run at once, and give one verdict on any machine.

#include "peers/probe_peer.h"
#include "peers/serif_peer.h"
#include "probe/device/serif.h"
#include "util/KClock.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <cstdio>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

class ClockedDaemon : public KClock {
public:
    // Removes the serif client's own socket file of this process, which a client that a test
    // ended without closing leaves behind.
    static void RemoveClientSocket()
    {
        char own[64];
        std::snprintf(own, sizeof own, "%s%05d", SERIF_CLIENT_DIRECTORY, static_cast<int>(getpid()));
        struct stat status {};
        if (lstat(own, &status) == 0 && S_ISSOCK(status.st_mode))
            unlink(own);
    }

    // One line the daemon or the probe wrote, at its moment.
    struct Line {
        int64_t at;
        std::string text;
    };

    // Listens on the path with the script lines (daemon lines, and probe lines for the probe on
    // its strober ports, as fake_serif_daemon takes them).
    ClockedDaemon(const std::string& socketPath, const std::vector<std::string>& lines)
        : ClockedDaemon(socketPath, lines, nullptr)
    {
    }

    // The same with another device on the strober ports, whose time is this clock's
    // Milliseconds; the lines are daemon lines.
    ClockedDaemon(const std::string& socketPath, const std::vector<std::string>& lines, serifpeer::StroberDevice& device)
        : ClockedDaemon(socketPath, lines, &device)
    {
    }

    bool IsListening() const { return listening_; }

    KMillisecondStamp Now() const override
    {
        const uint64_t taken = daemon_.Messages();
        daemon_.Pump();
        // The client waits within the answer time of its last message for an answer that is
        // not there: to the next one due within it, or to its end. The reading that took the
        // message starts the client's wait, at the moment the message came.
        const int64_t waitEnd = daemon_.LastMessageTime() + SERIF_ANSWER_WAIT_MS;
        if (daemon_.Messages() == taken && daemon_.OwesAnswers() && !daemon_.ClientHasUnread() && now_ < waitEnd) {
            const int64_t next = daemon_.NextDue();
            MoveTo(next >= 0 && next < waitEnd ? next : waitEnd);
        }
        KMillisecondStamp stamp;
        stamp.seconds = static_cast<int32_t>(now_ / 1000);
        stamp.milliseconds = static_cast<uint16_t>(now_ % 1000);
        return stamp;
    }

    void Sleep(int milliseconds) const override { MoveTo(now_ + std::max(milliseconds, 0)); }

    // Moves the clock on, the daemon acting on the way.
    void Advance(int64_t milliseconds) { MoveTo(now_ + milliseconds); }

    // The reading in milliseconds, without serving the daemon.
    int64_t Milliseconds() const { return now_; }

    // Hands the daemon a line now (a probe, once, stall or late line); false when it refused it.
    bool Apply(const std::string& line)
    {
        const std::size_t before = lines_.lines.size();
        daemon_.AddTimedLine(now_ - started_, line);
        daemon_.Pump();
        for (std::size_t i = before; i < lines_.lines.size(); ++i)
            if (lines_.lines[i].text == "applied " + line)
                return true;
        return false;
    }

    // Hands the daemon a line at the moment (of this clock), as the moment comes.
    void ApplyAt(int64_t moment, const std::string& line)
    {
        daemon_.AddTimedLine(moment - started_, line);
    }

    // The lines written so far that start with the prefix.
    std::vector<Line> LinesStartingWith(const std::string& prefix) const
    {
        std::vector<Line> found;
        for (const Line& line : lines_.lines)
            if (line.text.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }

    const std::vector<Line>& Lines() const { return lines_.lines; }

    // What the probe showed at the moment: its last "probe shows" line by then.
    std::string ShowsAt(int64_t at) const
    {
        std::string shows = serifpeer::ProbeShows().Text();
        for (const Line& line : LinesStartingWith("probe shows "))
            if (line.at <= at)
                shows = line.text.substr(12);
        return shows;
    }

    // The first moment from the one on, and before the other, at which the probe showed the text,
    // or -1.
    int64_t ShownFrom(int64_t from, const std::string& text, int64_t until = INT64_MAX) const
    {
        if (ShowsAt(from).find(text) != std::string::npos)
            return from;
        for (const Line& line : LinesStartingWith("probe shows "))
            if (line.at > from && line.at < until && line.text.find(text) != std::string::npos)
                return line.at;
        return -1;
    }

    // Whether the probe showed the text from the one moment until the other, without a break.
    bool ShownAllAlong(int64_t from, int64_t until, const std::string& text) const
    {
        if (ShowsAt(from).find(text) == std::string::npos)
            return false;
        for (const Line& line : LinesStartingWith("probe shows "))
            if (line.at > from && line.at <= until && line.text.find(text) == std::string::npos)
                return false;
        return true;
    }

    // The fake probe on the strober ports (not the other device of the second constructor):
    // what it received and what it shows.
    const serifpeer::FakeProbe& Probe() const { return probe_; }

private:
    ClockedDaemon(const std::string& socketPath, const std::vector<std::string>& lines, serifpeer::StroberDevice* device)
        : log_(&lines_), probe_(log_), daemon_(socketPath, Script(lines), device != nullptr ? *device : probe_, log_)
    {
        daemon_.SetTimeSource([this] { return now_; });
        probe_.SetTimeSource([this] { return now_; });
        daemon_.SetLineHandler([this](const std::string& line, std::string& reason) { return probe_.Apply(line, reason); });
        listening_ = daemon_.Listen();
        started_ = now_;
    }

    // The lines of a log, each stamped with the daemon's moment as it ends.
    class LineBuffer : public std::streambuf {
    public:
        explicit LineBuffer(const int64_t& now) : now_(now) {}
        std::vector<Line> lines;

    protected:
        int overflow(int c) override
        {
            if (c == traits_type::eof())
                return traits_type::not_eof(c);
            if (c == '\n') {
                lines.push_back({now_, pending_});
                pending_.clear();
            } else {
                pending_ += static_cast<char>(c);
            }
            return c;
        }

    private:
        const int64_t& now_;
        std::string pending_;
    };

    serifpeer::DaemonScript Script(const std::vector<std::string>& lines)
    {
        serifpeer::DaemonScript script;
        serifpeer::ScriptedStroberDevice unused;
        for (const std::string& line : lines) {
            std::string reason;
            const bool applied = line.compare(0, 6, "probe ") == 0 ? probe_.Apply(line, reason)
                                                                   : serifpeer::ApplyScriptLine(line, script, unused, reason);
            if (!applied)
                log_ << "refused " << line << ": " << reason << std::endl;
        }
        return script;
    }

    // Moves the clock to the moment, the daemon acting on every moment something falls due.
    void MoveTo(int64_t moment) const
    {
        for (int64_t next; (next = daemon_.NextDue()) >= 0 && next > now_ && next <= moment;) {
            now_ = next;
            daemon_.Pump();
        }
        now_ = std::max(now_, moment);
        daemon_.Pump();
    }

    mutable int64_t now_ = 1000000;
    int64_t started_ = 0;
    LineBuffer lines_ {now_};
    std::ostream log_;
    serifpeer::FakeProbe probe_;
    mutable serifpeer::FakeSerifDaemon daemon_;
    bool listening_ = false;
};

#endif
