// The host-route helper in the test network (lo, and eth0 with 192.0.2.1): with fixture tables
// and a recording runner, and for real on the namespace's own routing and neighbour tables, to
// destinations on another subnet, reached only through the host route.

#include "error/KErrorHandler.h"
#include "error_tree_text.h"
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
        return {"/sbin/arp -i eth0 --delete 198.51.100.7", "/sbin/route add -host 198.51.100.7 gw 192.0.2.1 metric 10",
                "/sbin/route del -host 198.51.100.7 gw 192.0.2.254", "/sbin/route del -host 198.51.100.7 gw 0.0.0.0"};
    }

    TempDir dir;
    std::string routeFile;
    std::string arpFile;
    RecordingRunner runner;
    KRouterHelper helper;
};

// The neighbour entry goes on its own device, then the new route comes, then the old ones go.
TEST_F(RouterHelperRecorded, AddRouteThroughALocalAddressAddsTheRouteBeforeTheOldOnesGo)
{
    EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 0);
    EXPECT_EQ(runner.Lines(), PeerRouteCommands());
    EXPECT_EQ(runner.commands[1],
              (std::vector<std::string> {"/sbin/route", "add", "-host", kPeer, "gw", "192.0.2.1", "metric", "10"}));
    EXPECT_EQ(TreeCodes(), std::vector<int> {77});
}

TEST_F(RouterHelperRecorded, AddRouteThroughTheLanGateway)
{
    // Before the gateway is known, the route goes through 0.0.0.0 (the system refuses that).
    EXPECT_EQ(helper.AddRoute("192.0.2.50"), 0);
    EXPECT_EQ(runner.Lines().back(), "/sbin/route add -host 192.0.2.50 gw 0.0.0.0 metric 10");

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
    // A route that cannot be added costs none of the old ones; a neighbour entry that cannot
    // be deleted costs no route.
    struct Case {
        const char* what;
        std::function<bool(const std::vector<std::string>&)> answer;
        bool removeRouteFileOnAdd;
        int result;
        std::vector<int> tree;
        std::size_t commands;
    };
    const Case cases[] = {
        {"old route cannot be deleted", [](const std::vector<std::string>& w) { return w[1] != "del"; }, false, 93000,
         {93002, 93000, 93000}, 3},
        {"ARP entry cannot be deleted", [](const std::vector<std::string>& w) { return w[0] != "/sbin/arp"; }, false, 0,
         {93012}, 4},
        {"add command refused", [](const std::vector<std::string>& w) { return w[1] != "add"; }, false, 93000,
         {93001, 93000}, 2},
        {"table unreadable after the add", nullptr, true, 93000, {93001, 93000}, 2},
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
        EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), c.result);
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

// The real tables of the test network, through the system's route, arp and ip commands.
class RouterHelperForReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(helper.SetLANname("eth0"), 0);
        ASSERT_EQ(helper.UpdateLANnetworkGateway(), 0);
    }

    static bool Ip(const std::vector<std::string>& words)
    {
        std::vector<std::string> command {"/sbin/ip"};
        command.insert(command.end(), words.begin(), words.end());
        return KCommandRunner::GetSystemRunner()->Run(command);
    }

    // The gateways of the routes to the destination, in table order.
    static std::vector<std::string> GatewaysTo(const std::string& destination)
    {
        std::vector<std::string> gateways;
        for (const KRouteEntry& route : KernelRoutesTo(destination))
            gateways.push_back(route.GetGatewayText());
        return gateways;
    }

    // A neighbour entry on eth0, as one the destination's traffic leaves behind.
    static bool AddNeighbour(const std::string& address)
    {
        return Ip({"neigh", "replace", address, "lladdr", "00:11:22:33:44:55", "dev", "eth0", "nud", "stale"});
    }

    static bool HasNeighbour(const std::string& address)
    {
        KArpTable arp;
        EXPECT_TRUE(arp.ReadFromFile("/proc/net/arp"));
        KArpEntry neighbour;
        return arp.FindByIpAddress(address, neighbour);
    }

    KRouterHelper helper;
};

TEST_F(RouterHelperForReal, AddsAndDeletesHostRoutes)
{
    // Old routes to the peer, through a router of eth0's network and on eth0 without a gateway
    // (metrics 0 and 20), make way for the new one; a neighbour entry on eth0's network goes.
    ASSERT_TRUE(Ip({"route", "add", kPeer, "via", "192.0.2.254", "dev", "eth0"}));
    ASSERT_TRUE(Ip({"route", "append", kPeer, "dev", "eth0"}));
    ASSERT_TRUE(Ip({"route", "add", kPeer, "dev", "eth0", "metric", "20"}));
    ASSERT_TRUE(AddNeighbour("192.0.2.50"));

    KRouterHelper fresh;
    // The system refuses a route through 0.0.0.0, and the helper says so.
    EXPECT_EQ(fresh.AddRoute("203.0.113.5"), 93000);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {93001, 93000}));
    EXPECT_TRUE(GatewaysTo("203.0.113.5").empty());

    EXPECT_EQ(helper.AddRoute("192.0.2.50"), 0) << ErrorTreeText();
    EXPECT_EQ(helper.AddRoute(kPeer, "192.0.2.1"), 0) << ErrorTreeText();
    for (const char* destination : {"192.0.2.50", kPeer}) {
        SCOPED_TRACE(destination);
        const std::vector<KRouteEntry> found = KernelRoutesTo(destination);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].GetIface(), "eth0");
        EXPECT_EQ(found[0].GetGatewayText(), "192.0.2.1");
        EXPECT_EQ(found[0].GetMaskText(), "255.255.255.255");
        EXPECT_EQ(found[0].GetMetric(), 10u);
    }
    EXPECT_FALSE(HasNeighbour("192.0.2.50"));

    EXPECT_EQ(helper.DeleteRoutes(), 0);
    EXPECT_TRUE(GatewaysTo("192.0.2.50").empty());
    EXPECT_TRUE(GatewaysTo(kPeer).empty());
}

// A destination on another subnet, whose neighbour entry the arp command finds no device for
// once no route leads there: the route goes to it whatever its neighbour entry, it keeps the
// routes it had when the new one cannot be added, and it never goes to the loopback interface.
TEST_F(RouterHelperForReal, TheDestinationHasItsRouteWhateverItsNeighbourEntry)
{
    using Step = std::function<int(KRouterHelper&, const std::string&)>;
    const Step throughEth0 = [](KRouterHelper& h, const std::string& d) { return h.AddRoute(d, "192.0.2.1"); };
    const Step nothing = [](KRouterHelper&, const std::string&) { return 0; };
    const Step neighbour = [](KRouterHelper&, const std::string& d) { return AddNeighbour(d) ? 0 : 1; };
    struct Case {
        const char* what;
        const char* destination;
        Step before;
        bool arpRefused;
        Step call;
        int result;
        std::vector<int> tree;
        std::vector<std::string> gatewaysAfter;
        bool neighbourAfter;
    };
    const Case cases[] = {
        {"added again after the session left a neighbour entry", "198.51.100.11",
         [&](KRouterHelper& h, const std::string& d) { return throughEth0(h, d) + neighbour(h, d); }, false,
         throughEth0, 0, {77}, {"192.0.2.1"}, false},
        {"added first after the PC's datagram left a neighbour entry", "198.51.100.12", neighbour, false, throughEth0,
         0, {77}, {"192.0.2.1"}, false},
        {"the neighbour entry cannot be deleted", "198.51.100.13", neighbour, true, throughEth0, 0, {93012},
         {"192.0.2.1"}, true},
        {"the new route cannot be added", "198.51.100.14",
         [](KRouterHelper&, const std::string& d) { return Ip({"route", "add", d, "via", "192.0.2.254"}) ? 0 : 1; },
         false, [](KRouterHelper&, const std::string& d) { return KRouterHelper().AddRoute(d); }, 93000,
         {93001, 93000}, {"192.0.2.254"}, false},
        {"a local address on the loopback interface", "198.51.100.15", nothing, false,
         [](KRouterHelper& h, const std::string& d) { return h.AddRoute(d, "127.0.0.1"); }, 93000, {93001, 93000}, {},
         false},
        {"the loopback interface as the LAN", "198.51.100.16", nothing, false,
         [](KRouterHelper&, const std::string& d) {
             KRouterHelper lo;
             if (lo.SetLANname("lo") != 0 || lo.UpdateLANnetworkGateway() != 0)
                 return -1;
             return lo.AddRoute(d);
         },
         93000, {93001, 93000}, {}, false},
    };
    RecordingRunner runner;
    helper.SetCommandRunner(&runner);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runner.answer = [&c](const std::vector<std::string>& words) {
            return !(c.arpRefused && words[0] == "/sbin/arp") && KCommandRunner::GetSystemRunner()->Run(words);
        };
        ASSERT_EQ(c.before(helper, c.destination), 0) << ErrorTreeText();
        KErrorHandler::GetInstance()->SetRootError(77, "sentinel");
        EXPECT_EQ(c.call(helper, c.destination), c.result) << ErrorTreeText();
        EXPECT_EQ(TreeCodes(), c.tree);
        EXPECT_EQ(GatewaysTo(c.destination), c.gatewaysAfter);
        EXPECT_EQ(HasNeighbour(c.destination), c.neighbourAfter);
    }
}

}
