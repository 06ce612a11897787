#ifndef OTHER_HOST_H
#define OTHER_HOST_H

// A second host on the test network (run-in-netns.sh), on another subnet than eth0's: a
// network namespace of its own that takes over eth0's veth peer, peer0, with an address of its
// own and on-link routes to eth0's network 192.0.2.0/24 and to the multicast groups. Seen from
// the test's namespace, the host is on eth0's wire but reached only through a host route, as a
// PC on another subnet is. Programs run on it through the words of Launcher(). Destruction
// hands peer0 back to the test's namespace (without it, eth0 would go with the namespace).

#include "net/KCommandRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

class OtherHost {
public:
    // ADDRESS/PREFIX for peer0, e.g. "198.51.100.5/24".
    explicit OtherHost(const std::string& addressWithPrefix)
    {
        const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (own < 0 || unshare(CLONE_NEWNET) != 0) {
            ADD_FAILURE() << "cannot make the other host's network namespace: " << std::strerror(errno);
            if (own >= 0)
                close(own);
            return;
        }
        namespace_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        const bool back = setns(own, CLONE_NEWNET) == 0;
        close(own);
        if (!back || namespace_ < 0) {
            ADD_FAILURE() << "cannot return to the test's network namespace: " << std::strerror(errno);
            return;
        }
        path_ = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(namespace_);
        ready_ = Ip({"link", "set", "peer0", "netns", path_}) && Inside({"link", "set", "lo", "up"})
            && Inside({"address", "add", addressWithPrefix, "dev", "peer0"}) && Inside({"link", "set", "peer0", "up"})
            && Inside({"route", "add", "192.0.2.0/24", "dev", "peer0"})
            && Inside({"route", "add", "224.0.0.0/4", "dev", "peer0"});
        if (!ready_)
            ADD_FAILURE() << "cannot set up the other host's network";
    }

    ~OtherHost()
    {
        if (namespace_ < 0)
            return;
        const std::string test = "/proc/" + std::to_string(getpid()) + "/ns/net";
        if (!Inside({"link", "set", "peer0", "netns", test}) || !Ip({"link", "set", "peer0", "up"}))
            ADD_FAILURE() << "cannot hand peer0 back to the test's network";
        close(namespace_);
    }

    OtherHost(const OtherHost&) = delete;
    OtherHost& operator=(const OtherHost&) = delete;

    bool IsReady() const { return ready_; }

    // The program and the words before a program's own that run it on this host.
    std::vector<std::string> Launcher() const { return {"/usr/bin/nsenter", "--net=" + path_, "--"}; }

    // The host keeps eth0's hardware address for 192.0.2.1 for good, so that it never asks for
    // it: nothing it sends leaves a neighbour entry for it in the test's namespace.
    bool KnowEth0()
    {
        ifreq request {};
        std::strncpy(request.ifr_name, "eth0", IFNAMSIZ - 1);
        const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const bool read = probe >= 0 && ioctl(probe, SIOCGIFHWADDR, &request) == 0;
        if (probe >= 0)
            close(probe);
        if (!read)
            return false;
        char hardware[18];
        const auto* bytes = reinterpret_cast<const unsigned char*>(request.ifr_hwaddr.sa_data);
        std::snprintf(hardware, sizeof hardware, "%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1], bytes[2],
                      bytes[3], bytes[4], bytes[5]);
        return Inside({"neigh", "replace", "192.0.2.1", "lladdr", hardware, "dev", "peer0", "nud", "permanent"});
    }

private:
    // ip in the test's namespace, and on this host.
    static bool Ip(std::vector<std::string> words)
    {
        words.insert(words.begin(), "/sbin/ip");
        return KCommandRunner::GetSystemRunner()->Run(words);
    }

    bool Inside(const std::vector<std::string>& words) const
    {
        std::vector<std::string> command = Launcher();
        command.push_back("/sbin/ip");
        command.insert(command.end(), words.begin(), words.end());
        return KCommandRunner::GetSystemRunner()->Run(command);
    }

    int namespace_ = -1;
    std::string path_;
    bool ready_ = false;
};

#endif
