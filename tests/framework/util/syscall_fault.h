#ifndef TESTS_SYSCALL_FAULT_H
#define TESTS_SYSCALL_FAULT_H

// Faults of the system's own calls, set in a child process that a test forked, through the
// kernel's filter of system calls (seccomp): from then on every call of the system calls given
// fails with the error number, or stops the process (SIGSTOP) before it is made, so that the
// test finds the process at that point, alive, and may end it there as a kill would. Nothing of
// the product changes for it. A filter cannot be taken back: it is for a child that ends after.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

}

#endif
