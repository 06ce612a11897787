// Route and ARP tables read from fixture files, with a recording runner in place of the
// system's route and arp commands.

#include "net/KArpTable.h"
#include "net/KRouteTable.h"
#include "net_test_support.h"

#include <gtest/gtest.h>

namespace {

// Three routes: a network route without gateway, a host route through a gateway and a default
// route, with the kernel's padding after each line.
std::string RouteFile()
{
    const std::string pad = "                                                                               ";
    return std::string(RouteHeader())
           + "eth0\t0101A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0" + pad + "\n"
           + "eth1\t4D0200C0\t010200C0\t0407\t3\t22\t10\tFFFFFFFF\t1500\t7\t9" + pad + "\n"
           + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0" + pad + "\n";
}

const std::string kRouteLine = "eth0\t0101A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0";
const std::string kArpLine = "192.168.1.20 0x1 0x2 00:11:22:33:44:55 * eth0";

// The line padded with blanks to the given length, and its line break.
std::string Padded(const std::string& line, std::size_t length)
{
    return line + std::string(length - line.size(), ' ') + "\n";
}

std::string ArpFile()
{
    return std::string(ArpHeader())
           + "192.168.1.20     0x1         0x2         00:11:22:33:44:55     *        eth0\n"
           + "192.168.1.21     0x1         0x0         00:00:00:00:00:00     *        eth1\n"
           + "10.0.0.7         0x1         0x6         00:aa:bb:cc:dd:ee     *        eth0\n";
}

std::vector<std::string> Destinations(const std::vector<KRouteEntry>& entries)
{
    std::vector<std::string> texts;
    for (const KRouteEntry& entry : entries)
        texts.push_back(entry.GetDestinationText());
    return texts;
}


}

TEST(RouteTable, ReadsTheKernelColumns)
{
    TempDir dir;
    KRouteTable table;
    ASSERT_TRUE(table.ReadFromFile(dir.Write("route", RouteFile())));
    ASSERT_EQ(table.GetNumberOfEntries(), 3u);

    KRouteEntry e;
    ASSERT_TRUE(table.GetEntry(0, e));
    EXPECT_EQ(e.GetIface(), "eth0");
    EXPECT_EQ(e.GetDestinationText(), "192.168.1.1");
    EXPECT_EQ(e.GetGatewayText(), "0.0.0.0");
    EXPECT_EQ(e.GetGateway(), 0u);
    EXPECT_EQ(e.GetFlags(), 0x0001);
    EXPECT_EQ(e.GetMaskText(), "255.255.255.0");
    EXPECT_EQ(e.GetRefCnt() + e.GetUse() + e.GetMetric() + e.GetMTU() + e.GetWindow() + e.GetIRTT(), 0u);

    ASSERT_TRUE(table.GetEntry(1, e));
    EXPECT_EQ(e.GetIface(), "eth1");
    EXPECT_EQ(e.GetDestinationText(), "192.0.2.77");
    EXPECT_EQ(e.GetGatewayText(), "192.0.2.1");
    EXPECT_EQ(e.GetFlags(), 0x0407);
    EXPECT_EQ(e.GetRefCnt(), 3u);
    EXPECT_EQ(e.GetUse(), 22u);
    EXPECT_EQ(e.GetMetric(), 10u);
    EXPECT_EQ(e.GetMaskText(), "255.255.255.255");
    EXPECT_EQ(e.GetMTU(), 1500u);
    EXPECT_EQ(e.GetWindow(), 7u);
    EXPECT_EQ(e.GetIRTT(), 9u);

    // One past the end is refused and leaves the entry as it was.
    EXPECT_FALSE(table.GetEntry(3, e));
    EXPECT_EQ(e.GetIface(), "eth1");
}

TEST(RouteEntry, AddressTextsAndWords)
{
    KRouteEntry e;
    EXPECT_EQ(e.GetIface(), "");
    EXPECT_EQ(e.GetDestinationText(), "0.0.0.0");
    e.SetDestination("192.168.1.1");
    EXPECT_EQ(e.GetDestination(), 0x0101A8C0u);
    e.SetGateway("not an address");
    EXPECT_EQ(e.GetGatewayText(), "255.255.255.255");
    e.SetMask("255.255.255.0");
    EXPECT_EQ(e.GetMask(), 0x00FFFFFFu);
}

TEST(ArpTable, ReadsTheKernelColumns)
{
    TempDir dir;
    KArpTable table;
    ASSERT_TRUE(table.ReadFromFile(dir.Write("arp", ArpFile())));
    ASSERT_EQ(table.GetNumberOfEntries(), 3u);

    KArpEntry e;
    ASSERT_TRUE(table.GetEntry(0, e));
    EXPECT_EQ(e.GetIpAddress(), "192.168.1.20");
    EXPECT_EQ(e.GetHWtype(), 1u);
    EXPECT_EQ(e.GetFlags(), 2u);
    EXPECT_EQ(e.GetHWaddress(), "00:11:22:33:44:55");
    EXPECT_EQ(e.GetMask(), "*");
    EXPECT_EQ(e.GetDevice(), "eth0");
    EXPECT_FALSE(table.GetEntry(3, e));
}

// Both tables read a file whole or not at all; the remembered name changes only on success.
TEST(TableFiles, ReadWholeOrNotAtAll)
{
    struct Case {
        const char* what;
        std::string routeLines;
        std::string arpLines;
        bool ok;
        std::size_t entries;
    };
    const Case cases[] = {
        {"header only", "", "", true, 0},
        {"header that looks like an entry", "", "", true, 0},
        {"missing last column", "eth0\t0101A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\n",
         "192.168.1.20 0x1 0x2 00:11:22:33:44:55 *\n", false, 0},
        {"missing column after good lines", kRouteLine + "\neth0\t0101A8C0\n", kArpLine + "\n192.168.1.21 0x1\n", false, 0},
        {"empty line", "\n", "\n", false, 0},
        {"last line without line break", kRouteLine, kArpLine, true, 1},
        // 511 characters fit a line; 512 do not, and what follows would be lost.
        {"line of 511 characters", Padded(kRouteLine, 511), Padded(kArpLine, 511), true, 1},
        {"line of 512 characters", Padded(kRouteLine, 512) + kRouteLine + "\n", Padded(kArpLine, 512) + kArpLine + "\n",
         false, 0},
    };
    TempDir dir;
    const std::string goodRoute = dir.Write("good-route", RouteFile());
    const std::string goodArp = dir.Write("good-arp", ArpFile());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool entryHeader = std::string(c.what) == "header that looks like an entry";
        const std::string routeHeader = entryHeader ? kRouteLine + "\n" : RouteHeader();
        const std::string arpHeader = entryHeader ? kArpLine + "\n" : ArpHeader();
        const std::string routeFile = dir.Write("route", routeHeader + c.routeLines);
        const std::string arpFile = dir.Write("arp", arpHeader + c.arpLines);

        KRouteTable routes;
        KArpTable arp;
        ASSERT_TRUE(routes.ReadFromFile(goodRoute));
        ASSERT_TRUE(arp.ReadFromFile(goodArp));
        EXPECT_EQ(routes.ReadFromFile(routeFile), c.ok);
        EXPECT_EQ(arp.ReadFromFile(arpFile), c.ok);
        EXPECT_EQ(routes.GetNumberOfEntries(), c.entries);
        EXPECT_EQ(arp.GetNumberOfEntries(), c.entries);
        EXPECT_EQ(routes.GetFileName(), c.ok ? routeFile : goodRoute);
        EXPECT_EQ(arp.GetFileName(), c.ok ? arpFile : goodArp);
    }

    // A file that cannot be opened empties the table and keeps the earlier name.
    KRouteTable routes;
    KArpTable arp;
    ASSERT_TRUE(routes.ReadFromFile(goodRoute));
    ASSERT_TRUE(arp.ReadFromFile(goodArp));
    EXPECT_FALSE(routes.ReadFromFile(dir.Path() + "/missing"));
    EXPECT_FALSE(arp.ReadFromFile(dir.Path() + "/missing"));
    EXPECT_EQ(routes.GetNumberOfEntries(), 0u);
    EXPECT_EQ(arp.GetNumberOfEntries(), 0u);
    EXPECT_EQ(routes.GetFileName(), goodRoute);
    EXPECT_EQ(arp.GetFileName(), goodArp);
}

TEST(RouteTable, FindsByTextOrWord)
{
    TempDir dir;
    KRouteTable table;
    ASSERT_TRUE(table.ReadFromFile(dir.Write("route", RouteFile())));
    std::vector<KRouteEntry> found = {KRouteEntry()};

    EXPECT_TRUE(table.FindByDestination("192.168.1.1", found));
    EXPECT_EQ(Destinations(found), std::vector<std::string> {"192.168.1.1"});
    EXPECT_TRUE(table.FindByDestination(0x0101A8C0u, found));
    EXPECT_EQ(Destinations(found), std::vector<std::string> {"192.168.1.1"});
    // Texts compare exactly: another spelling of the same address finds nothing.
    EXPECT_FALSE(table.FindByDestination("192.168.001.001", found));
    EXPECT_TRUE(found.empty());

    EXPECT_TRUE(table.FindByGateway("0.0.0.0", found));
    EXPECT_EQ(Destinations(found), std::vector<std::string> {"192.168.1.1"});
    EXPECT_TRUE(table.FindByGateway(0x0101A8C0u, found));
    EXPECT_EQ(Destinations(found), std::vector<std::string> {"0.0.0.0"});
    EXPECT_TRUE(table.FindByInterface("eth0", found));
    EXPECT_EQ(Destinations(found), (std::vector<std::string> {"192.168.1.1", "0.0.0.0"}));
    EXPECT_FALSE(table.FindByInterface("eth", found));
}

TEST(RouteTable, ChangesRunTheRouteCommandAndReadAgain)
{
    TempDir dir;
    const std::string file = dir.Write("route", RouteFile());
    RecordingRunner runner;
    KRouteEntry route;
    route.SetIface("eth9");
    route.SetDestination("198.51.100.7");
    route.SetGateway("192.0.2.1");
    route.SetMetric(10);

    // Never read: the command runs, but without a file to read again the change is no success.
    KRouteTable unread(&runner);
    EXPECT_FALSE(unread.AddEntry(route));
    ASSERT_EQ(runner.commands.size(), 1u);
    // The words go to the program as they are; no shell sees them. A metric other than 0 is
    // named, so that a deletion through 0.0.0.0 takes the route of that metric only.
    EXPECT_EQ(runner.commands[0], (std::vector<std::string> {"/sbin/route", "add", "-host", "198.51.100.7", "gw",
                                                             "192.0.2.1", "metric", "10"}));

    KRouteTable table(&runner);
    ASSERT_TRUE(table.ReadFromFile(file));
    dir.Write("route", std::string(RouteHeader()));
    EXPECT_TRUE(table.DeleteEntry(route));
    EXPECT_EQ(runner.Lines().back(), "/sbin/route del -host 198.51.100.7 gw 192.0.2.1 metric 10");
    EXPECT_EQ(table.GetNumberOfEntries(), 0u);

    // A destination set from a text that is no address is printed from its word; the metric 0
    // goes unnamed.
    route.SetDestination("peer.example");
    route.SetMetric(0);
    EXPECT_TRUE(table.AddEntry(route));
    EXPECT_EQ(runner.Lines().back(), "/sbin/route add -host 255.255.255.255 gw 192.0.2.1");

    // A command that fails is a failed change, although the table reads again.
    dir.Write("route", RouteFile());
    runner.answer = [](const std::vector<std::string>&) { return false; };
    EXPECT_FALSE(table.AddEntry(route));
    EXPECT_EQ(table.GetNumberOfEntries(), 3u);
}

TEST(ArpTable, Finds)
{
    TempDir dir;
    KArpTable table;
    ASSERT_TRUE(table.ReadFromFile(dir.Write("arp", ArpFile())));
    KArpEntry e;
    EXPECT_TRUE(table.FindByIpAddress("10.0.0.7", e));
    EXPECT_EQ(e.GetHWaddress(), "00:aa:bb:cc:dd:ee");
    EXPECT_FALSE(table.FindByIpAddress("10.0.0.07", e));
    EXPECT_TRUE(table.FindByHWaddress("00:00:00:00:00:00", e));
    EXPECT_EQ(e.GetIpAddress(), "192.168.1.21");
    EXPECT_FALSE(table.FindByHWaddress("00:00:00:00:00", e));

    std::vector<KArpEntry> found;
    EXPECT_TRUE(table.FindByDevice("eth0", found));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].GetIpAddress(), "10.0.0.7");
    EXPECT_FALSE(table.FindByDevice("eth2", found));
    EXPECT_TRUE(found.empty());
}

TEST(ArpTable, Deletions)
{
    TempDir dir;
    const std::string file = dir.Write("arp", ArpFile());
    RecordingRunner runner;
    KArpTable table(&runner);
    ASSERT_TRUE(table.ReadFromFile(file));

    // Nothing to delete: success without a command.
    EXPECT_TRUE(table.DeleteByIpAddress("192.168.1.99"));
    EXPECT_TRUE(table.DeleteByHWaddress("ff:ff:ff:ff:ff:ff"));
    EXPECT_TRUE(table.DeleteByIndex(table.GetNumberOfEntries()));
    EXPECT_TRUE(table.DeleteByDevice("eth7"));
    EXPECT_TRUE(runner.commands.empty());

    EXPECT_TRUE(table.DeleteByIpAddress("192.168.1.21"));
    EXPECT_TRUE(table.DeleteByHWaddress("00:aa:bb:cc:dd:ee"));
    EXPECT_TRUE(table.DeleteByIndex(0));
    // Each on its own device: without one, arp finds the device through the routing table,
    // and finds none for an address that no route leads to.
    EXPECT_EQ(runner.commands[0], (std::vector<std::string> {"/sbin/arp", "-i", "eth1", "--delete", "192.168.1.21"}));
    EXPECT_EQ(runner.Lines(), (std::vector<std::string> {"/sbin/arp -i eth1 --delete 192.168.1.21",
                                                         "/sbin/arp -i eth0 --delete 10.0.0.7",
                                                         "/sbin/arp -i eth0 --delete 192.168.1.20"}));

    runner.commands.clear();
    EXPECT_TRUE(table.DeleteByDevice("eth0"));
    EXPECT_EQ(runner.Lines(), (std::vector<std::string> {"/sbin/arp -i eth0 --delete 192.168.1.20",
                                                         "/sbin/arp -i eth0 --delete 10.0.0.7"}));

    // The first failed deletion ends the run; the table is read again all the same.
    runner.commands.clear();
    runner.answer = [](const std::vector<std::string>& words) { return words.back() != "192.168.1.21"; };
    EXPECT_FALSE(table.DeleteAll());
    EXPECT_EQ(runner.Lines(), (std::vector<std::string> {"/sbin/arp -i eth0 --delete 192.168.1.20",
                                                         "/sbin/arp -i eth1 --delete 192.168.1.21"}));
    EXPECT_EQ(table.GetNumberOfEntries(), 3u);
    EXPECT_FALSE(table.DeleteByIpAddress("192.168.1.21"));

    // Without a file to read again, a deletion that ran is no success.
    runner.answer = nullptr;
    std::remove(file.c_str());
    EXPECT_FALSE(table.DeleteByIndex(0));
}

TEST(ArpTable, OnlyNumericAddressesAndInterfaceNamesReachTheCommand)
{
    TempDir dir;
    RecordingRunner runner;
    KArpTable table(&runner);
    ASSERT_TRUE(table.ReadFromFile(dir.Write("arp", std::string(ArpHeader())
                                                        + "-s       0x1 0x2 00:11:22:33:44:55 * eth0\n"
                                                        + "1.2.3.4;reboot 0x1 0x2 00:11:22:33:44:56 * eth0\n"
                                                        + "192.168.001.001 0x1 0x2 00:11:22:33:44:57 * eth0\n"
                                                        + "192.168.1.30 0x1 0x2 00:11:22:33:44:58 * eth0 -v\n"
                                                        + "192.168.1.31 0x1 0x2 00:11:22:33:44:59 * ../eth0\n"
                                                        + "192.168.1.32 0x1 0x2 00:11:22:33:44:5a * eth0:1\n"
                                                        + "192.168.1.33 0x1 0x2 00:11:22:33:44:5b * eth0123456789abc\n")));
    for (const char* address : {"-s", "1.2.3.4;reboot", "192.168.001.001", "192.168.1.30", "192.168.1.31",
                                "192.168.1.32", "192.168.1.33"})
        EXPECT_FALSE(table.DeleteByIpAddress(address)) << address;
    EXPECT_FALSE(table.DeleteAll());
    EXPECT_TRUE(runner.commands.empty());
}
