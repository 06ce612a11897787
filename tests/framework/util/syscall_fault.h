#ifndef TESTS_SYSCALL_FAULT_H
#define TESTS_SYSCALL_FAULT_H

// Faults of the system's own calls, set in a child process that a test forked, through the
// kernel's filter of system calls (seccomp): from then on every call of the system calls given
// fails with the error number, or stops the process (SIGSTOP) before it is made, so that the
// test finds the process at that point, alive, and may end it there as a kill would. Or the test
// watches the calls (Watch): at each one the child waits while the test looks at it, or does
// what another user would do at that moment, and then the call is made. Nothing of the product
// changes for it. A filter cannot be taken back: it is for a child that ends after.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <functional>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace syscallfault {

// The calls that rename a file, those the system has.
inline std::vector<int> Renames()
{
    return {
#ifdef __NR_rename
        __NR_rename,
#endif
        __NR_renameat,
        __NR_renameat2,
    };
}

// The calls that change a file's mode by its descriptor or by its name, those the system has.
inline std::vector<int> ModeChanges()
{
    return {
        __NR_fchmod,
#ifdef __NR_chmod
        __NR_chmod,
#endif
        __NR_fchmodat,
        452,  // fchmodat2, which older system headers do not name
    };
}

// The calls that change an owner, those the system has.
inline std::vector<int> OwnerChanges()
{
    return {
        __NR_fchown,
#ifdef __NR_chown
        __NR_chown,
        __NR_lchown,
#endif
        __NR_fchownat,
    };
}

// The calls that put what was written on the disk.
inline std::vector<int> Syncs()
{
    return {__NR_fsync, __NR_fdatasync, __NR_sync, __NR_syncfs};
}

// The calls of the lists, in one list.
inline std::vector<int> Joined(const std::vector<std::vector<int>>& lists)
{
    std::vector<int> calls;
    for (const std::vector<int>& list : lists)
        calls.insert(calls.end(), list.begin(), list.end());
    return calls;
}

// Sets the filter: the calls take the action, every other call goes on; false when the system
// refused it.
inline bool Install(const std::vector<int>& calls, uint32_t action)
{
#if defined(__x86_64__)
    const uint32_t architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    const uint32_t architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    std::vector<sock_filter> program = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const int call : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog filter {static_cast<unsigned short>(program.size()), program.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

// Every call of the calls fails with the error number.
inline bool Fail(const std::vector<int>& calls, int error)
{
    return Install(calls, SECCOMP_RET_ERRNO | (static_cast<uint32_t>(error) & SECCOMP_RET_DATA));
}

// The process stops before the first call of the calls is made.
inline bool StopBefore(const std::vector<int>& calls)
{
    struct sigaction stop {};
    stop.sa_handler = [](int) { raise(SIGSTOP); };
    return sigaction(SIGSYS, &stop, nullptr) == 0 && Install(calls, SECCOMP_RET_TRAP);
}

// Whether FailThisCall can fail a call on this machine (x86-64's registers only).
#if defined(__x86_64__)
constexpr bool kCanFailThisCall = true;
#else
constexpr bool kCanFailThisCall = false;
#endif

// From the entry of a watched call (Watch's atEntry): the call is not made, and fails with the
// error number instead. x86-64's; false elsewhere, and when the child's registers cannot be set.
inline bool FailThisCall(pid_t child, int error)
{
#if defined(__x86_64__)
    user_regs_struct registers {};
    if (ptrace(PTRACE_GETREGS, child, nullptr, &registers) != 0)
        return false;
    registers.orig_rax = static_cast<unsigned long long>(-1);
    registers.rax = static_cast<unsigned long long>(-static_cast<long long>(error));
    return ptrace(PTRACE_SETREGS, child, nullptr, &registers) == 0;
#else
    static_cast<void>(child);
    static_cast<void>(error);
    return false;
#endif
}

// The name through which /proc shows a descriptor of the watched child: the file it is open on.
inline std::string DescriptorPath(pid_t child, uint64_t fd)
{
    return "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd);
}

// Whether the descriptor of the watched child is open on the file of the status.
inline bool DescriptorIs(pid_t child, uint64_t fd, const struct stat& file)
{
    struct stat status;
    return ::stat(DescriptorPath(child, fd).c_str(), &status) == 0 && status.st_dev == file.st_dev
           && status.st_ino == file.st_ino;
}

// The text at the address in the watched child's memory (a path a call was given), up to its
// NUL and at most 4096 bytes; empty when it cannot be read.
inline std::string ReadText(pid_t child, uint64_t address)
{
    std::string text;
    const int memory = ::open(("/proc/" + std::to_string(child) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (memory < 0)
        return text;
    char buffer[256];
    while (text.size() < 4096) {
        const ssize_t got = ::pread(memory, buffer, sizeof buffer, static_cast<off_t>(address + text.size()));
        if (got <= 0)
            break;
        const void* const end = std::memchr(buffer, 0, static_cast<std::size_t>(got));
        text.append(buffer, end != nullptr ? static_cast<const char*>(end) - buffer : got);
        if (end != nullptr)
            break;
    }
    ::close(memory);
    return text;
}

// A call of the watched child's, as the test sees it at its entry.
struct Call {
    int number = -1;
    uint64_t args[6] = {};
};

// Runs the body in a child process that this one traces, and returns the child's wait status
// (-1 when it could not be traced). At the entry of every call of the system calls given, the
// child waits while atEntry runs (it may look at the child's descriptors through /proc/<pid>, or
// change the files the child works on), and then the call is made; atExit, when given, runs once
// the call has returned, with its result. The body's result is the child's exit code; the child
// ends with _exit, and checks nothing of the test's.
inline int Watch(const std::vector<int>& calls, const std::function<int()>& body,
                 const std::function<void(pid_t, const Call&)>& atEntry,
                 const std::function<void(pid_t, const Call&, int64_t)>& atExit = {})
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0 || raise(SIGSTOP) != 0
            || !Install(calls, SECCOMP_RET_TRACE))
            _exit(127);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)
        || ptrace(PTRACE_SETOPTIONS, child, nullptr,
                  reinterpret_cast<void*>(static_cast<intptr_t>(PTRACE_O_TRACESECCOMP | PTRACE_O_TRACESYSGOOD
                                                               | PTRACE_O_EXITKILL))) != 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    Call pending;
    for (;;) {
        if (waitpid(child, &status, 0) != child)
            return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return status;
        __ptrace_syscall_info info {};
        intptr_t signal = 0;
        if ((status >> 8) == (SIGTRAP | (PTRACE_EVENT_SECCOMP << 8))) {
            if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) > 0) {
                pending.number = static_cast<int>(info.seccomp.nr);
                for (int i = 0; i < 6; ++i)
                    pending.args[i] = info.seccomp.args[i];
                if (atEntry)
                    atEntry(child, pending);
                if (atExit) {
                    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
                    continue;
                }
            }
        } else if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) > 0)
                atExit(child, pending, info.exit.rval);
        } else {
            signal = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(signal));
    }
}

}

#endif
