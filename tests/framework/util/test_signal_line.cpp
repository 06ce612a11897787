// The names the end line gives the signals, against the shell's: an operator reads the name in
// the journal and types it to kill. A real-time signal has two names (SIGRTMIN+30 is SIGRTMAX),
// of which bash's kill -l prints one: the lower half counted up from SIGRTMIN, the upper half
// down from SIGRTMAX.

#include "util/KSignalLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// "kill -l N" of bash for each signal, "SIG" before it, in order; empty where bash cannot run.
std::vector<std::string> ShellNames(const std::vector<int>& signals)
{
    std::string command = "bash -c 'for n in";
    for (int signal : signals)
        command += " " + std::to_string(signal);
    command += "; do echo \"SIG$(kill -l $n)\"; done'";
    std::vector<std::string> names;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[64];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string name = line;
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        names.push_back(name);
    }
    return ::pclose(pipe) == 0 ? names : std::vector<std::string>();
}

TEST(SignalLine, NamesEverySignalItTakesAsTheShellsKillDoes)
{
    const std::vector<int> signals = KSignalLine::EndingSignals();
    const std::vector<std::string> shell = ShellNames(signals);
    ASSERT_EQ(shell.size(), signals.size()) << "bash's kill -l gave no name for each signal";
    for (std::size_t i = 0; i < signals.size(); ++i)
        EXPECT_EQ(KSignalLine::Name(signals[i]), shell[i]) << "signal " << signals[i];
}

}
