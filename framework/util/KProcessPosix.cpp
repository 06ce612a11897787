#include "util/KProcess.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::size_t kMaxWords = 14;

}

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

std::vector<std::string> KSplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (words.size() < kMaxWords) {
        pos = commandLine.find_first_not_of(' ', pos);
        if (pos == std::string::npos)
            break;
        const std::size_t end = commandLine.find(' ', pos);
        words.push_back(commandLine.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end;
    }
    return words;
}

void KExecuteCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words = KSplitCommandLine(commandLine);
    if (words.empty())
        return;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
}
