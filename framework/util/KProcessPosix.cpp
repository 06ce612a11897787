/*
 * Runs the system's reboot command in a child and waits for it, or replaces the running program
 * with another command line.
 */
#include "util/KProcess.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

void KReboot()
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("reboot", "reboot", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

void KExecuteCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words = KSplitCommandLine(commandLine);
    if (words.empty())
        return;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    // execv needs the null end, and returns only on failure, with the caller still running.
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
}
