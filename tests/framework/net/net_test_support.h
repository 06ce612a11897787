#ifndef NET_TEST_SUPPORT_H
#define NET_TEST_SUPPORT_H

#include "framework/socket/socket_test_support.h"
#include "net/KCommandRunner.h"
#include "net/KRouteTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Records every command instead of running it, and answers as the test says (default: the
// command succeeded).
class RecordingRunner : public KCommandRunner {
public:
    bool Run(const std::vector<std::string>& arguments) override
    {
        commands.push_back(arguments);
        return answer ? answer(arguments) : true;
    }

    // Each command as its words joined by blanks, for comparing whole sequences at a glance.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (const std::vector<std::string>& words : commands) {
            std::string line;
            for (const std::string& word : words)
                line += (line.empty() ? "" : " ") + word;
            lines.push_back(line);
        }
        return lines;
    }

    std::vector<std::vector<std::string>> commands;
    std::function<bool(const std::vector<std::string>&)> answer;
};

// The routes to the destination in the kernel's routing table, in table order.
inline std::vector<KRouteEntry> KernelRoutesTo(const std::string& destination)
{
    KRouteTable table;
    EXPECT_TRUE(table.ReadFromFile("/proc/net/route"));
    std::vector<KRouteEntry> found;
    table.FindByDestination(destination, found);
    return found;
}

// The kernel's header lines, as it prints them.
inline const char* RouteHeader()
{
    return "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT"
           "                                                       \n";
}

inline const char* ArpHeader()
{
    return "IP address       HW type     Flags       HW address            Mask     Device\n";
}

#endif
