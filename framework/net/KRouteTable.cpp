/*
 * Searches the routing entries held in memory and changes the kernel's table by running the route
 * command. The searches see only what was last read into entries_, so a table must be read before
 * it is searched. Additions and deletions share one command builder and differ only in the action
 * word.
 */
#include "net/KRouteTable.h"

#include "net/KTableFile.h"

namespace {

const char* const kRouteProgram = "/sbin/route";

}

bool KRouteTable::FindByDestination(const std::string& destination, std::vector<KRouteEntry>& found) const
{
    return KCollectEntries(
        entries_, [&destination](const KRouteEntry& e) { return e.GetDestinationText() == destination; }, found);
}

bool KRouteTable::FindByDestination(uint32_t destination, std::vector<KRouteEntry>& found) const
{
    // Comparing words avoids making a text for each entry.
    return KCollectEntries(
        entries_, [destination](const KRouteEntry& e) { return e.GetDestination() == destination; }, found);
}

bool KRouteTable::FindByGateway(const std::string& gateway, std::vector<KRouteEntry>& found) const
{
    return KCollectEntries(
        entries_, [&gateway](const KRouteEntry& e) { return e.GetGatewayText() == gateway; }, found);
}

bool KRouteTable::FindByGateway(uint32_t gateway, std::vector<KRouteEntry>& found) const
{
    return KCollectEntries(
        entries_, [gateway](const KRouteEntry& e) { return e.GetGateway() == gateway; }, found);
}

bool KRouteTable::FindByInterface(const std::string& iface, std::vector<KRouteEntry>& found) const
{
    return KCollectEntries(
        entries_, [&iface](const KRouteEntry& e) { return e.GetIface() == iface; }, found);
}

bool KRouteTable::AddEntry(const KRouteEntry& entry)
{
    return RunHostRouteCommand("add", entry);
}

bool KRouteTable::DeleteEntry(const KRouteEntry& entry)
{
    // The entry's gateway and metric select the route to delete, so they should be those of the
    // entry as it was read.
    return RunHostRouteCommand("del", entry);
}

bool KRouteTable::RunHostRouteCommand(const char* action, const KRouteEntry& entry)
{
    // The addresses are printed from words, so the command only ever sees numeric addresses.
    std::vector<std::string> command {kRouteProgram, action, "-host", entry.GetDestinationText(), "gw",
                                      entry.GetGatewayText()};
    // Without a metric, a deletion through the gateway 0.0.0.0 takes whichever route to the
    // destination comes first, of any gateway and metric.
    if (entry.GetMetric() != 0) {
        command.push_back("metric");
        command.push_back(std::to_string(entry.GetMetric()));
    }
    return RunAndReadAgain(command);
}
