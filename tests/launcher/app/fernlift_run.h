#ifndef FERNLIFT_RUN_H
#define FERNLIFT_RUN_H

// The program Fernlift run as its users run it: copied into a directory of its own, with or
// without the client API's library beside it, its standard output, standard error and debugger
// channel (the descriptor K_DEBUG_OUTPUT_FD names) each caught in a file of their own.

#include <string>
#include <vector>

namespace fernlifttest {

struct Outcome {
    int exitCode = -1;          // -1 when it did not end by itself in time
    std::string output;
    std::string error;
    std::string debug;
    long long milliseconds = 0;
};

class FernliftInstallation {
public:
    // A new directory holding Fernlift, and the library when asked.
    explicit FernliftInstallation(bool withLibrary);
    ~FernliftInstallation();
    FernliftInstallation(const FernliftInstallation&) = delete;
    FernliftInstallation& operator=(const FernliftInstallation&) = delete;

    const std::string& Directory() const { return directory_; }

    // A file beside the program.
    void AddFile(const std::string& name, const std::string& contents) const;

    // Runs the program with the arguments in the working directory (its own when empty).
    Outcome Run(const std::vector<std::string>& arguments, const std::string& workingDirectory = std::string()) const;

private:
    std::string directory_;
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
