#include "net/KCommandRunner.h"

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

bool KCommandRunner::Run(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;
    // Everything the child needs is made before the fork: after it only exec and _exit run.
    std::vector<char*> argv;
    for (const std::string& word : arguments)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
