#ifndef SERIF_DAEMON_PROCESS_H
#define SERIF_DAEMON_PROCESS_H

// The fake serial-interface daemon (fake_serif_daemon) as a child process of a test, with its
// output lines read back, and a private directory for its socket.

#include "peers/peer_program.h"

#include <string>
#include <vector>

namespace serifpeer {

// Where the build put the program.
const char* FakeDaemonProgram();

// A new private directory, removed with everything in it at the end.
class SocketDirectory {
public:
    SocketDirectory();
    ~SocketDirectory();
    SocketDirectory(const SocketDirectory&) = delete;
    SocketDirectory& operator=(const SocketDirectory&) = delete;

    std::string Path(const std::string& name) const { return directory_ + "/" + name; }

private:
    std::string directory_;
};

class DaemonProcess {
public:
    // Starts the program on the socket with the script lines and waits until it listens; its
    // standard input stays open for Apply.
    DaemonProcess(const std::string& socketPath, const std::vector<std::string>& scriptLines);
    // Stops the program when it still runs.
    ~DaemonProcess();
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    // Whether it came up listening.
    bool IsListening() const { return listening_; }

    // Looks through the lines after the last one found for one that starts with the prefix;
    // false when none comes before the deadline.
    bool WaitForLine(const std::string& prefix, std::string& line, int timeoutMs = 5000);
    bool WaitForLine(const std::string& prefix, int timeoutMs = 5000);

    // Every line so far (what is pending is read first, waiting up to the given time).
    const std::vector<std::string>& Lines(int settleMs = 0);

    // The lines so far that start with the prefix.
    std::vector<std::string> LinesStartingWith(const std::string& prefix, int settleMs = 0);

    // Hands the running program a line (a probe line: press a button, unplug the probe) and
    // waits until it says it applied it; false when it refused it or did not answer in time.
    // Leaves the place WaitForLine looks from where it was.
    bool Apply(const std::string& line, int timeoutMs = 5000);

    // SIGKILL at once, and wait for it.
    void Kill();

    // Sends the signal (SIGSTOP and SIGCONT hold the daemon and let it go on).
    void Signal(int signal);

    // SIGTERM; the exit code, or -1 when it had to be killed or was not running.
    int Stop(int timeoutMs = 5000);

    // Waits for the program to end by itself; its exit code, or -1 after the deadline.
    int WaitForExit(int timeoutMs = 5000);

private:
    framepeer::PeerProgram program_;
    std::vector<std::string> texts_;
    bool listening_ = false;
};

}

#endif
