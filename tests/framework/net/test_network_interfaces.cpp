// The host's interface list in a test network of its own: besides lo and eth0 (192.0.2.1) the
// test adds interfaces before the process's first listing, which is then kept.

#include "net/KCommandRunner.h"
#include "net/KNetworkInterface.h"

#include <gtest/gtest.h>

#include <net/if.h>

namespace {

void Ip(const std::vector<std::string>& words)
{
    std::vector<std::string> command = {"/sbin/ip"};
    command.insert(command.end(), words.begin(), words.end());
    ASSERT_TRUE(KCommandRunner::GetSystemRunner()->Run(command));
}

std::vector<std::string> Names(const std::vector<KNetworkInterface>& interfaces)
{
    std::vector<std::string> names;
    for (const KNetworkInterface& i : interfaces)
        names.push_back(i.name);
    return names;
}

}

TEST(NetworkInterfaces, ListsEthernetAndLoopbackInterfacesOnceAndKeepsThem)
{
    Ip({"addr", "add", "192.0.2.2/24", "dev", "eth0", "label", "eth0:1"});
    Ip({"link", "add", "wlan0", "type", "veth", "peer", "name", "ppp0"});
    Ip({"addr", "add", "10.9.9.1/24", "dev", "wlan0"});
    Ip({"addr", "add", "10.9.8.1/24", "dev", "ppp0"});
    Ip({"link", "add", "eth8", "type", "veth", "peer", "name", "tun0"});
    Ip({"addr", "add", "10.7.7.1/24", "dev", "eth8"});
    Ip({"addr", "add", "10.7.6.1/24", "dev", "tun0"});

    std::vector<KNetworkInterface> listed;
    ASSERT_TRUE(GetNetworkInterfaces(listed));
    ASSERT_EQ(Names(listed), (std::vector<std::string> {"lo", "eth0", "eth0:1", "eth8"}));

    EXPECT_EQ(listed[0].address, "127.0.0.1");
    EXPECT_EQ(listed[1].address, "192.0.2.1");
    EXPECT_EQ(listed[2].address, "192.0.2.2");
    EXPECT_EQ(listed[3].address, "10.7.7.1");
    for (const KNetworkInterface& i : listed)
        EXPECT_EQ(i.secondAddress, i.address) << i.name;
    EXPECT_TRUE(listed[1].flags & IFF_UP);
    EXPECT_FALSE(listed[3].flags & IFF_UP);

    // Positions count every record of the kernel's list, the skipped wlan0 and ppp0 too.
    for (const KNetworkInterface& i : listed)
        ASSERT_EQ(i.position.size(), 1u) << i.name;
    EXPECT_EQ(listed[0].position[0], 0);
    EXPECT_EQ(listed[1].position[0], 1);
    EXPECT_EQ(listed[2].position[0], 2);
    EXPECT_GE(listed[3].position[0], 5);

    KNetworkInterface found;
    EXPECT_TRUE(FindNetworkInterfaceByName(found, "ETH0"));
    EXPECT_EQ(found.address, "192.0.2.1");
    EXPECT_TRUE(FindNetworkInterfaceByName(found, "eth0:1"));
    EXPECT_EQ(found.address, "192.0.2.2");
    EXPECT_FALSE(FindNetworkInterfaceByName(found, "wlan0"));
    EXPECT_FALSE(FindNetworkInterfaceByName(found, "eth"));
    // More than two interfaces: an empty name stands for none of them.
    EXPECT_FALSE(FindNetworkInterfaceByName(found, ""));

    EXPECT_TRUE(FindNetworkInterfaceByAddress(found, "10.7.7.1"));
    EXPECT_EQ(found.name, "eth8");
    EXPECT_FALSE(FindNetworkInterfaceByAddress(found, "10.9.9.1"));
    EXPECT_FALSE(FindNetworkInterfaceByAddress(found, "10.7.7.01"));

    // The first listing is kept: an interface that goes away is still reported.
    Ip({"link", "del", "eth8"});
    std::vector<KNetworkInterface> again;
    ASSERT_TRUE(GetNetworkInterfaces(again));
    ASSERT_EQ(Names(again), Names(listed));
    EXPECT_EQ(again[3].address, "10.7.7.1");
}
