#ifndef TESTS_RUNNING_PROCESS_H
#define TESTS_RUNNING_PROCESS_H

// A child process that runs, blocked on a pipe, until End or the object's end (it is then
// reaped): a process that a test may name as one that runs. EndedProcess names one that ran and
// is gone.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

class RunningProcess {
public:
    RunningProcess()
    {
        int channel[2];
        if (pipe(channel) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(channel[1]);
            char c;
            _exit(read(channel[0], &c, 1) == 0 ? 0 : 1);
        }
        close(channel[0]);
        hold_ = channel[1];
    }
    ~RunningProcess() { End(); }
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    // The process's identifier; -1 when it could not be started.
    pid_t Pid() const { return pid_; }

    // Lets the process end and reaps it.
    void End()
    {
        if (hold_ >= 0)
            close(hold_);
        hold_ = -1;
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
};

// The identifier of a process that has run and ended, reaped; -1 when none could be started.
inline pid_t EndedProcess()
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    return pid;
}

#endif
