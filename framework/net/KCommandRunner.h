#ifndef KCOMMANDRUNNER_H
#define KCOMMANDRUNNER_H

#include <string>
#include <vector>

// Runs the system's programs for the route and ARP tables. Programs are started directly,
// never through a shell, so no word of an argument vector can become another command. Tests
// put a runner of their own in place of the system's.
class KCommandRunner {
public:
    virtual ~KCommandRunner() = default;

    // Runs the program the first word names (an absolute path) with the other words as its
    // arguments and waits for it; true when it ran and exited with status 0.
    virtual bool Run(const std::vector<std::string>& arguments);

    // The runner that starts real programs.
    static KCommandRunner* GetSystemRunner();
};

#endif
