#ifndef FERNLIFT_RUN_H
#define FERNLIFT_RUN_H

// The program Fernlift run as its users run it: copied into a directory of its own, with or
// without the client API's library beside it, its standard output, standard error and debugger
// channel (the descriptor K_DEBUG_OUTPUT_FD names) each caught in a file of their own.
//
// A run that connects to a Corvel server cannot leave the client's waits to the real clock: it
// must connect within 5000 ms of starting, the first 3218 of which it only waits, and a busy
// machine can take longer than the rest to let the server answer. Such runs take Fernlift on a
// clock the test paces (fernlift_paced.cpp) in its place.

#include <functional>
#include <string>
#include <vector>

namespace fernlifttest {

struct Outcome {
    int exitCode = -1;          // -1 when it did not end by itself in time
    std::string output;
    std::string error;
    std::string debug;
    long long milliseconds = 0;
    bool clockReleased = false;  // the paced program's clock was let go while it ran
};

class FernliftInstallation {
public:
    enum Program { kFernlift, kPaced };

    // A new directory holding Fernlift (or its paced twin under its name), and the library
    // when asked.
    explicit FernliftInstallation(bool withLibrary, Program program = kFernlift);
    ~FernliftInstallation();
    FernliftInstallation(const FernliftInstallation&) = delete;
    FernliftInstallation& operator=(const FernliftInstallation&) = delete;

    const std::string& Directory() const { return directory_; }

    // A file beside the program.
    void AddFile(const std::string& name, const std::string& contents) const;

    // Runs the program with the arguments in the working directory (its own when empty). The
    // paced program's clock stands still from the first echo request on until the condition,
    // asked while the program runs, holds (never without one). The signal, asked while the
    // program runs too, is sent to it once it answers a number.
    Outcome Run(const std::vector<std::string>& arguments, const std::string& workingDirectory = std::string(),
                const std::function<bool()>& releaseClock = nullptr,
                const std::function<int()>& signal = nullptr) const;

private:
    std::string directory_;
    Program program_;
};

// A new empty directory, removed with its contents at the end.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}

#endif
