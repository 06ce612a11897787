// The host-route helper in the test network (lo, and eth0 with 192.0.2.1): with fixture tables
// and a recording runner, and for real on the namespace's own routing table.

#include "error/KErrorHandler.h"
#include "net/KArpTable.h"
#include "net/KRouteTable.h"
#include "net/KRouterHelper.h"
#include "net_test_support.h"

#include <gtest/gtest.h>

namespace {

const char* const kPeer = "198.51.100.7";

// Fixture tables: two routes to the peer through other gateways, one to 192.0.2.9 and one to
// 127.0.0.1; an ARP entry for the peer.
class RouterHelperRecorded : public ::testing::Test {
protected:
    void SetUp() override
    {
        routeFile = dir.Write("route", std::string(RouteHeader())
                                           + "eth0\t076433C6\tFE0200C0\t0007\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
                                           + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                           + "eth0\t076433C6\t00000000\t0005\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
                                           + "eth0\t090200C0\tFE0200C0\t0007\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
                                           + "lo\t0100007F\t00000000\t0005\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n");
        arpFile = dir.Write("arp", std::string(ArpHeader())
                                       + "198.51.100.7     0x1         0x2         00:11:22:33:44:55     *        eth0\n");
        helper.SetTableFiles(routeFile, arpFile);
        helper.SetCommandRunner(&runner);
        KErrorHandler::GetInstance()->SetRootError(77, "sentinel");
    }

    // The commands of one AddRoute of the peer through 192.0.2.1 with the fixture tables.
    static std::vector<std::string> PeerRouteCommands()
    {
        return {"/sbin/route del -host 198.51.100.7 gw 192.0.2.254", "/sbin/route del -host 198.51.100.7 gw 0.0.0.0",
                "/sbin/arp --delete 198.51.100.7", "/sbin/route add -host 198.51.100.7 gw 192.0.2.1"};
    }

    TempDir dir;
    std::string routeFile;
    std::string arpFile;
    RecordingRunner runner;
    KRouterHelper helper;
};

TEST_F(RouterHelperRecorded, AddRouteThroughALocalAddressDeletesOldRoutesAndTheArpEntryFirst)
{
    EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 0);
    EXPECT_EQ(runner.Lines(), PeerRouteCommands());
    EXPECT_EQ(runner.commands.back(), (std::vector<std::string> {"/sbin/route", "add", "-host", kPeer, "gw", "192.0.2.1"}));
    EXPECT_EQ(TreeCodes(), std::vector<int> {77});
}

TEST_F(RouterHelperRecorded, AddRouteThroughTheLanGateway)
{
    // Before the gateway is known, the route goes through 0.0.0.0 (the system refuses that).
    EXPECT_EQ(helper.AddRoute("192.0.2.50"), 0);
    EXPECT_EQ(runner.Lines().back(), "/sbin/route add -host 192.0.2.50 gw 0.0.0.0");

    ASSERT_EQ(helper.SetLANname("ETH0"), 0);
    ASSERT_EQ(helper.UpdateLANnetworkGateway(), 0);
    EXPECT_EQ(helper.GetLANnetworkGateway(), "192.0.2.1");
    runner.commands.clear();
    EXPECT_EQ(helper.AddRoute(kPeer), 0);
    EXPECT_EQ(runner.Lines(), PeerRouteCommands());
}

TEST_F(RouterHelperRecorded, DestinationsThatNeedNoRoute)
{
    ASSERT_EQ(helper.SetLANname("eth0"), 0);
    ASSERT_EQ(helper.UpdateLANnetworkGateway(), 0);
    EXPECT_EQ(helper.AddRoute("127.0.0.1"), 0);
    EXPECT_EQ(helper.AddRoute(""), 0);
    EXPECT_EQ(helper.AddRoute("127.0.0.1", "192.0.2.1"), 0);
    // The gateway itself is remembered but not routed, and DeleteRoutes passes it by.
    EXPECT_EQ(helper.AddRoute("192.0.2.1"), 0);
    EXPECT_EQ(helper.DeleteRoutes(), 0);
    EXPECT_TRUE(runner.commands.empty());
    EXPECT_EQ(TreeCodes(), std::vector<int> {77});
}

TEST_F(RouterHelperRecorded, EachDestinationIsRememberedOnceAndDeletedByDeleteRoutes)
{
    EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 0);
    EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 0);
    EXPECT_EQ(runner.commands.size(), 8u);

    // No listed interface has the local address: nothing runs and nothing is remembered.
    EXPECT_EQ(helper.AddRoute("192.0.2.9", "10.1.1.1"), 93100);
    EXPECT_EQ(TreeCodes(), std::vector<int> {93100});
    EXPECT_EQ(runner.commands.size(), 8u);

    runner.commands.clear();
    EXPECT_EQ(helper.DeleteRoutes(), 0);
    EXPECT_EQ(runner.Lines(), (std::vector<std::string> {"/sbin/route del -host 198.51.100.7 gw 192.0.2.254",
                                                         "/sbin/route del -host 198.51.100.7 gw 0.0.0.0"}));
    runner.commands.clear();
    EXPECT_EQ(helper.DeleteRoutes(), 0);
    EXPECT_TRUE(runner.commands.empty());
}

TEST_F(RouterHelperRecorded, FailuresOfTheSteps)
{
    struct Case {
        const char* what;
        std::function<bool(const std::vector<std::string>&)> answer;
        bool removeRouteFileOnAdd;
        std::vector<int> tree;
        std::size_t commands;
    };
    const Case cases[] = {
        {"old route cannot be deleted", [](const std::vector<std::string>& w) { return w[1] != "del"; }, false,
         {93002, 93000, 93000}, 1},
        {"ARP entry cannot be deleted", [](const std::vector<std::string>& w) { return w[0] != "/sbin/arp"; }, false,
         {93012, 93000}, 3},
        {"add command refused", [](const std::vector<std::string>& w) { return w[1] != "add"; }, false,
         {93001, 93000}, 4},
        {"table unreadable after the add", nullptr, true, {93001, 93000}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("route", std::string(RouteHeader()) + "eth0\t076433C6\tFE0200C0\t0007\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n"
                               + "eth0\t076433C6\t00000000\t0005\t0\t0\t0\tFFFFFFFF\t0\t0\t0\n");
        runner.commands.clear();
        runner.answer = [&c, this](const std::vector<std::string>& words) {
            if (c.removeRouteFileOnAdd && words[1] == "add")
                std::remove(routeFile.c_str());
            return c.answer ? c.answer(words) : true;
        };
        EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 93000);
        EXPECT_EQ(TreeCodes(), c.tree);
        EXPECT_EQ(runner.commands.size(), c.commands);
    }
}

TEST_F(RouterHelperRecorded, DestinationThatIsNoAddressNeverReachesACommand)
{
    EXPECT_EQ(helper.AddRoute("peer.example", "192.0.2.1"), 93000);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {93001, 93000}));
    EXPECT_EQ(helper.AddRoute("198.51.100.07", "192.0.2.1"), 93000);
    EXPECT_TRUE(runner.commands.empty());
    // Remembered as they came, and harmless to delete: no table entry has such a text.
    EXPECT_EQ(helper.DeleteRoutes(), 0);
    EXPECT_TRUE(runner.commands.empty());
}

TEST_F(RouterHelperRecorded, DeleteRoute)
{
    EXPECT_EQ(helper.DeleteRoute("127.0.0.1"), 0);
    EXPECT_EQ(helper.DeleteRoute("203.0.113.5"), 0);
    EXPECT_TRUE(runner.commands.empty());

    EXPECT_EQ(helper.DeleteRoute(kPeer), 0);
    EXPECT_EQ(runner.Lines(), (std::vector<std::string> {"/sbin/route del -host 198.51.100.7 gw 192.0.2.254",
                                                         "/sbin/route del -host 198.51.100.7 gw 0.0.0.0"}));

    // The first failure ends it; the later entry stays.
    runner.commands.clear();
    runner.answer = [](const std::vector<std::string>&) { return false; };
    EXPECT_EQ(helper.DeleteRoute(kPeer), 93002);
    EXPECT_EQ(runner.commands.size(), 1u);
    EXPECT_EQ(TreeCodes(), std::vector<int> {93002});
}

TEST_F(RouterHelperRecorded, DeleteRoutesGoesOnAfterAFailureAndForgetsEverything)
{
    EXPECT_EQ(helper.DeleteRoutes(), 0);
    EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 0);
    EXPECT_EQ(helper.AddRoute("192.0.2.9", "192.0.2.1"), 0);
    runner.commands.clear();
    runner.answer = [](const std::vector<std::string>&) { return false; };
    EXPECT_EQ(helper.DeleteRoutes(), 93014);
    EXPECT_EQ(runner.commands.size(), 2u);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {93002, 93014}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1), "Undocumented error code");
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KRouterHelper::DeleteRoute(): Error \n \t Failed to delete the requested IP address from the routing table.\n\t(KROUTERHELPER_DELETEROUTE)");

    runner.commands.clear();
    EXPECT_EQ(helper.DeleteRoutes(), 0);
    EXPECT_TRUE(runner.commands.empty());
}

TEST(RouterHelper, LanGateway)
{
    KRouterHelper helper;
    EXPECT_EQ(helper.GetLANname(), "Dravnet");
    EXPECT_EQ(helper.GetLANnetworkGateway(), "0.0.0.0");
    EXPECT_EQ(helper.TestNetworkConnection(), 93006);
    EXPECT_EQ(helper.UpdateLANnetworkGateway(), 93003);
    EXPECT_EQ(TreeCodes(), std::vector<int> {93003});
    EXPECT_EQ(helper.GetLANnetworkGateway(), "0.0.0.0");

    // An empty name stands for the one interface besides lo.
    for (const char* name : {"eth0", "ETH0", ""}) {
        KRouterHelper other;
        ASSERT_EQ(other.SetLANname(name), 0);
        EXPECT_EQ(other.UpdateLANnetworkGateway(), 0) << name;
        EXPECT_EQ(other.GetLANnetworkGateway(), "192.0.2.1") << name;
        EXPECT_EQ(other.TestNetworkConnection(), 0) << name;
    }

    // lo's address is no Ethernet address of the host.
    ASSERT_EQ(helper.SetLANname("lo"), 0);
    EXPECT_EQ(helper.UpdateLANnetworkGateway(), 0);
    EXPECT_EQ(helper.GetLANnetworkGateway(), "127.0.0.1");
    EXPECT_EQ(helper.TestNetworkConnection(), 93006);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KRouterHelper::TestNetworkConnection(): Error \n \t The Tx50 gateway is down.\n\t(KROUTERHELPER_TESTNETWORKCONNECTION)");
}

// The real tables of the test network, through the system's route and arp commands.
TEST(RouterHelper, AddsAndDeletesHostRoutesForReal)
{
    auto routesTo = [](const std::string& destination) {
        KRouteTable table;
        EXPECT_TRUE(table.ReadFromFile("/proc/net/route"));
        std::vector<KRouteEntry> found;
        table.FindByDestination(destination, found);
        return found;
    };
    // A neighbour entry that a new route must not keep.
    ASSERT_TRUE(KCommandRunner::GetSystemRunner()->Run(
        {"/sbin/ip", "neigh", "replace", "192.0.2.50", "lladdr", "00:11:22:33:44:55", "dev", "eth0", "nud", "reachable"}));

    KRouterHelper fresh;
    // The system refuses a route through 0.0.0.0, and the helper says so.
    EXPECT_EQ(fresh.AddRoute(kPeer), 93000);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {93001, 93000}));
    EXPECT_TRUE(routesTo(kPeer).empty());

    KRouterHelper helper;
    ASSERT_EQ(helper.SetLANname("eth0"), 0);
    ASSERT_EQ(helper.UpdateLANnetworkGateway(), 0);
    EXPECT_EQ(helper.AddRoute("192.0.2.50"), 0);
    EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 0);
    EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 0);

    for (const char* destination : {"192.0.2.50", kPeer}) {
        const std::vector<KRouteEntry> found = routesTo(destination);
        ASSERT_EQ(found.size(), 1u) << destination;
        EXPECT_EQ(found[0].GetIface(), "eth0");
        EXPECT_EQ(found[0].GetGatewayText(), "192.0.2.1");
        EXPECT_EQ(found[0].GetMaskText(), "255.255.255.255");
    }
    KArpTable arp;
    ASSERT_TRUE(arp.ReadFromFile("/proc/net/arp"));
    KArpEntry neighbour;
    EXPECT_FALSE(arp.FindByIpAddress("192.0.2.50", neighbour));

    EXPECT_EQ(helper.DeleteRoutes(), 0);
    EXPECT_TRUE(routesTo("192.0.2.50").empty());
    EXPECT_TRUE(routesTo(kPeer).empty());
}

}
