// The guides' by-hand recipes as a reader types them: the lines of the recipe's blocks are read
// from the guide itself and typed, one after the prompt of the one before, into an interactive
// bash on a pseudo-terminal of the test's own, with job control as in a terminal window. The
// recipe opens the test network itself (as root). The tree it runs in is the source tree with
// the test's build as build/release, and a scripts/build.sh that builds nothing (the test's
// build has everything the recipe names). What the guide promises is checked on the terminal
// and in the files the recipe writes in the test network's /tmp.

#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The pause before each line of a recipe: a person pasting the lines one by one, reading each
// result first. What the fake peers show must wait for the program that is to see it, however
// slowly it comes.
const int kPersonPauseMs = 2000;

// What every shell of the recipe writes before its prompt (PROMPT_COMMAND, which the shells
// started in the first one take from its environment; their prompts are their own).
const char* const kPrompt = "[recipe-ready]";
// Long enough for a loaded machine: the recipes' own waits are seconds.
const int kWaitMs = 120000;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The code blocks (lines indented by four spaces) of the guide's section under the heading, up
// to the next heading, each without its indentation.
std::vector<std::vector<std::string>> RecipeBlocks(const std::string& guide, const std::string& heading)
{
    std::ifstream in(guide);
    std::vector<std::vector<std::string>> blocks;
    bool inSection = false;
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (line == heading) {
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        if (line.rfind("#", 0) == 0)
            break;
        if (line.rfind("    ", 0) == 0) {
            if (!inBlock)
                blocks.emplace_back();
            inBlock = true;
            blocks.back().push_back(line.substr(4));
        } else {
            inBlock = false;
        }
    }
    return blocks;
}

// The programs a line runs from the build, by their file names: the words after "$peers/", and
// those ending in "/Sondrix" or "/Fernlift".
std::vector<std::string> ProgramsRun(const std::vector<std::string>& lines)
{
    std::vector<std::string> programs;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const std::size_t slash = word.rfind('/');
            const std::string name = slash == std::string::npos ? word : word.substr(slash + 1);
            if (word.rfind("$peers/", 0) == 0 || name == "Sondrix" || name == "Fernlift")
                programs.push_back(name);
        }
    }
    return programs;
}

// The recipe's first line builds every program its lines run.
void ExpectBuilt(const std::string& buildLine, const std::vector<std::string>& lines)
{
    ASSERT_EQ(buildLine.rfind("scripts/build.sh ", 0), 0u) << buildLine;
    std::istringstream words(buildLine);
    std::vector<std::string> targets;
    for (std::string word; words >> word;)
        targets.push_back(word);
    for (const std::string& program : ProgramsRun(lines))
        EXPECT_NE(std::find(targets.begin(), targets.end(), program), targets.end()) << program << " is not built";
}

// The tree the recipes run in: the sources' directories, the test's build as build/release and
// a build script that builds nothing. It lies in the build directory, so that its links still
// lead somewhere in the test network's private /tmp when the checkout itself lies under /tmp
// (the network keeps the working directory's top directory there, and only that).
class RecipeTree {
public:
    RecipeTree() : dir_(K_BINARY_DIR)
    {
        for (const char* name : {"tests", "examples", "docs"})
            EXPECT_EQ(symlink((std::string(K_SOURCE_DIR) + "/" + name).c_str(), (dir_ / name).c_str()), 0);
        dir_.MakeDir("build");
        EXPECT_EQ(symlink(K_BINARY_DIR, (dir_ / "build/release").c_str()), 0);
        dir_.MakeDir("scripts");
        const std::string script = dir_.Write("scripts/build.sh", "#!/bin/sh\necho \"built: $*\"\n");
        chmod(script.c_str(), 0755);
        home_ = dir_.MakeDir("home");
        // Readline as in a plain terminal: no escapes around what is typed.
        dir_.Write("home/.inputrc", "set enable-bracketed-paste off\n");
    }

    const std::string& Path() const { return dir_.Path(); }
    const std::string& Home() const { return home_; }

private:
    TempDir dir_;
    std::string home_;
};

// An interactive bash on a pseudo-terminal of its own (a session of its own, with job
// control); each shell started in it says when it is ready for the next line.
class TerminalShell {
public:
    TerminalShell(const std::string& directory, const std::string& home)
    {
        // Wide enough that readline never scrolls a typed line sideways.
        winsize size {};
        size.ws_row = 50;
        size.ws_col = 1000;
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (chdir(directory.c_str()) != 0)
                _exit(127);
            setenv("HOME", home.c_str(), 1);
            setenv("INPUTRC", (home + "/.inputrc").c_str(), 1);
            setenv("PROMPT_COMMAND", (std::string("printf '%s' '") + kPrompt + "'").c_str(), 1);
            setenv("TERM", "dumb", 1);
            execl("/bin/bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
            _exit(127);
        }
        if (master_ >= 0)
            fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }

    // What is left of the session is killed, process by process, and the shell reaped.
    ~TerminalShell()
    {
        if (pid_ > 0) {
            for (pid_t member : SessionMembers())
                kill(member, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (master_ >= 0)
            close(master_);
    }

    TerminalShell(const TerminalShell&) = delete;
    TerminalShell& operator=(const TerminalShell&) = delete;

    bool Started() const { return pid_ > 0 && master_ >= 0; }

    void Type(const std::string& text)
    {
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = write(master_, text.data() + written, text.size() - written);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            else
                Read(10);
        }
    }

    void TypeLine(const std::string& line) { Type(line + "\n"); }

    // Reads what the terminal shows for a while, as a person looking at it.
    void Pause(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
            Read(50);
    }

    // Ctrl-C and Ctrl-\, as the terminal sends them to the program in the foreground (SIGINT and
    // SIGQUIT).
    void Interrupt() { Type("\x03"); }
    void Quit() { Type("\x1c"); }

    // The next prompt after the last one awaited.
    bool AwaitPrompt(int timeoutMs = kWaitMs)
    {
        const bool found = AwaitCount(kPrompt, 0, promptsSeen_ + 1, timeoutMs);
        if (found)
            promptsSeen_ = Count(output_, kPrompt);
        return found;
    }

    // The text on the terminal after the mark (the end of what it showed when Mark was called).
    bool Await(const std::string& text, int timeoutMs = kWaitMs) { return AwaitCount(text, mark_, 1, timeoutMs); }

    void Mark() { mark_ = output_.size(); }
    std::string SinceMark() const { return output_.substr(mark_); }
    const std::string& Output() const { return output_; }

    // The directory "/" of the session's processes in a mount namespace other than the test's
    // (the test network's, with its /tmp), or "" while there are none.
    std::string InnerRoot() const
    {
        char own[256] = {};
        const ssize_t ownLength = readlink("/proc/self/ns/mnt", own, sizeof own - 1);
        for (pid_t member : SessionMembers()) {
            char theirs[256] = {};
            const std::string link = "/proc/" + std::to_string(member) + "/ns/mnt";
            const ssize_t length = readlink(link.c_str(), theirs, sizeof theirs - 1);
            if (length > 0 && ownLength > 0 && std::string(theirs) != std::string(own))
                return "/proc/" + std::to_string(member) + "/root";
        }
        return std::string();
    }

    // A file in the test network's /tmp holds the text, read again until then.
    bool AwaitFile(const std::string& name, const std::string& text, std::size_t times = 1, int timeoutMs = kWaitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const std::string root = InnerRoot();
            if (!root.empty() && Count(ReadFile(root + "/tmp/" + name), text) >= times)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Read(100);
        }
    }

    // The shell's exit once it has read its last line; -1 when it did not end in time.
    int AwaitExit(int timeoutMs = kWaitMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            Read(50);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }

private:
    // The processes of the shell's session: the shell and what it started.
    std::vector<pid_t> SessionMembers() const
    {
        std::vector<pid_t> members;
        DIR* proc = opendir("/proc");
        if (proc == nullptr)
            return members;
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0)
                continue;
            const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            // After the command's ")": state, parent, group, session.
            std::istringstream fields(stat.substr(close + 1));
            std::string state;
            long parent = 0, group = 0, session = 0;
            if (fields >> state >> parent >> group >> session && session == pid_)
                members.push_back(pid);
        }
        closedir(proc);
        return members;
    }

    void Read(int timeoutMs)
    {
        pollfd entry {master_, POLLIN, 0};
        if (poll(&entry, 1, timeoutMs) <= 0)
            return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // The text at least count times on the terminal from the position on.
    bool AwaitCount(const std::string& text, std::size_t from, std::size_t count, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (Count(output_.substr(from), text) >= count)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            Read(50);
        }
    }

    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
    std::size_t promptsSeen_ = 0;
    std::size_t mark_ = 0;
};

// Types each line after the prompt of the one before, and a pause after it; the prompt after the
// last is awaited too.
void TypeLines(TerminalShell& shell, const std::vector<std::string>& lines, int pauseMs = 0)
{
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        shell.Pause(pauseMs);
        shell.TypeLine(line);
        ASSERT_TRUE(shell.AwaitPrompt()) << "no prompt after the line; the terminal showed:\n" << shell.Output();
    }
}

// The lines with every "</dev/null" taken out.
std::vector<std::string> WithoutNullInput(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        for (std::size_t at = line.find(" </dev/null"); at != std::string::npos; at = line.find(" </dev/null"))
            line.erase(at, std::strlen(" </dev/null"));
    }
    return lines;
}

}

// docs/probe.md: Sondrix by hand against the fake peers. Typed as written at a person's pace
// (Sondrix starts 8 s after the daemon, or later), and again at once with the peers reading the
// terminal (no "</dev/null"), which a reader may leave out: a peer in the background of the
// shell is not stopped by the terminal ("Stopped (tty input)") and serves all the same. Sondrix
// connects, the press and the release reach the PC, and Ctrl-C, or Ctrl-\ the second time,
// dumps the event log and ends it with 0.
TEST(ProbeRecipe, TypedIntoAnInteractiveShell)
{
    const std::vector<std::vector<std::string>> blocks =
        RecipeBlocks(K_SOURCE_DIR "/docs/probe.md", "### Sondrix by hand against the fake peers");
    ASSERT_EQ(blocks.size(), 3u) << "the outer shell's lines, the test network's up to Sondrix, the lines after it";
    ASSERT_EQ(blocks[0].size(), 2u);
    ExpectBuilt(blocks[0][0], blocks[1]);
    for (const bool nullInput : {true, false}) {
        SCOPED_TRACE(nullInput ? "as written, at a person's pace" : "the peers reading the terminal");
        const int pauseMs = nullInput ? kPersonPauseMs : 0;
        RecipeTree tree;
        TerminalShell shell(tree.Path(), tree.Home());
        ASSERT_TRUE(shell.Started());
        ASSERT_TRUE(shell.AwaitPrompt());
        ASSERT_NO_FATAL_FAILURE(TypeLines(shell, blocks[0], pauseMs));
        const std::vector<std::string> peers = nullInput ? blocks[1] : WithoutNullInput(blocks[1]);
        ASSERT_NO_FATAL_FAILURE(TypeLines(shell, std::vector<std::string>(peers.begin(), peers.end() - 1), pauseMs));
        shell.Pause(pauseMs);
        shell.Mark();
        shell.TypeLine(peers.back());
        ASSERT_TRUE(shell.Await("T850Probe - connecting to timingboard... OK")) << shell.Output();
        // The press at 8 s and the release at 9 s after Sondrix connected to the daemon.
        EXPECT_TRUE(shell.AwaitFile("pc.log", "buttonEvent id=", 2)) << shell.Output();
        if (nullInput)
            shell.Interrupt();
        else
            shell.Quit();
        ASSERT_TRUE(shell.AwaitPrompt()) << shell.Output();
        EXPECT_NE(shell.Output().find(nullInput ? " -- SIGINT received -- " : " -- SIGQUIT received -- "),
                  std::string::npos);
        shell.Mark();
        ASSERT_NO_FATAL_FAILURE(TypeLines(shell, {"echo \"Sondrix ended with $?\""}));
        EXPECT_TRUE(shell.Await("Sondrix ended with 0", 0)) << shell.Output();

        shell.Mark();
        ASSERT_NO_FATAL_FAILURE(TypeLines(shell, blocks[2], pauseMs));
        const std::string after = shell.SinceMark();
        for (const char* promised : {"serial=NMB-2345", "probeConnected", "temperatureEvent", "buttonEvent id=",
                                     "SondrixNMB.log"})
            EXPECT_NE(after.find(promised), std::string::npos) << promised << " not shown:\n" << after;
        EXPECT_EQ(Count(after, "buttonEvent id="), 2u) << after;
        EXPECT_EQ(shell.Output().find("Stopped"), std::string::npos) << shell.Output();
        shell.TypeLine("exit");
        EXPECT_GE(shell.AwaitExit(), 0);
    }
}

// docs/launcher.md: the installed Fernlift by hand against the fake Corvel server, then the fake
// measuring driver, typed at a person's pace. Each line of the guide's output shows on the
// terminal.
TEST(LauncherRecipe, TypedIntoAnInteractiveShell)
{
    const std::vector<std::vector<std::string>> blocks =
        RecipeBlocks(K_SOURCE_DIR "/docs/launcher.md", "### The installed Fernlift by hand");
    ASSERT_EQ(blocks.size(), 3u) << "the outer shell's lines, the test network's, what they show";
    ASSERT_EQ(blocks[0].size(), 2u);
    ExpectBuilt(blocks[0][0], blocks[1]);
    RecipeTree tree;
    TerminalShell shell(tree.Path(), tree.Home());
    ASSERT_TRUE(shell.Started());
    ASSERT_TRUE(shell.AwaitPrompt());
    ASSERT_NO_FATAL_FAILURE(TypeLines(shell, blocks[0], kPersonPauseMs));
    shell.Mark();
    for (const std::string& line : blocks[1]) {
        SCOPED_TRACE(line);
        shell.Pause(kPersonPauseMs);
        shell.TypeLine(line);
        ASSERT_TRUE(shell.AwaitPrompt()) << shell.Output();
        // A reader sees a peer start before the program that asks it.
        if (line.find("/corvel_server ") != std::string::npos) {
            EXPECT_TRUE(shell.AwaitFile("corvel.log", "listening")) << shell.Output();
        }
        if (line.find("/measuring_driver ") != std::string::npos) {
            EXPECT_TRUE(shell.AwaitFile("driver.log", "data listening")) << shell.Output();
        }
    }
    const std::string shown = shell.SinceMark();
    for (const std::string& line : blocks[2]) {
        if (line != "...") {
            EXPECT_NE(shown.find(line + "\r\n"), std::string::npos) << line << " not shown:\n" << shown;
        }
    }
    EXPECT_EQ(Count(shown, "Fernlift ended with 0"), 2u) << shown;
    shell.TypeLine("exit");
    EXPECT_GE(shell.AwaitExit(), 0);
}
