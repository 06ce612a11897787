/*
 * Searches a snapshot of the ARP table and deletes entries by running the arp program. Lookups
 * answer from memory. The deletions by address, index or device choose their entries from that
 * snapshot and end in DeleteEntry, which runs the command and reads the file again. Each reading
 * replaces entries_, so nothing may hold a reference into it across a deletion.
 */
#include "net/KArpTable.h"

#include "net/KAddressWord.h"
#include "net/KTableFile.h"

#include <algorithm>
#include <cctype>

namespace {

const char* const kArpProgram = "/sbin/arp";

// A name the kernel gives an interface: 1 to 15 characters, no blank, slash or colon among them.
bool IsArpDeviceName(const std::string& name)
{
    // Linux keeps an interface name in 16 bytes, the terminating null included.
    const std::size_t kMostCharacters = 15;
    return !name.empty() && name.size() <= kMostCharacters
        && std::none_of(name.begin(), name.end(), [](char c) {
               // isspace is undefined for negative values other than EOF, hence the cast to
               // unsigned char.
               return c == '/' || c == ':' || std::isspace(static_cast<unsigned char>(c)) || c == '\0';
           });
}

template <class Predicate>
bool FindFirst(const std::vector<KArpEntry>& entries, Predicate accepts, KArpEntry& entry)
{
    const auto found = std::find_if(entries.begin(), entries.end(), accepts);
    if (found == entries.end())
        return false;
    // The match is copied out, so it outlives a later reading of the table; without a match the
    // caller's entry stays untouched.
    entry = *found;
    return true;
}

}

bool KArpTable::FindByIpAddress(const std::string& ipAddress, KArpEntry& entry) const
{
    return FindFirst(entries_, [&ipAddress](const KArpEntry& e) { return e.GetIpAddress() == ipAddress; }, entry);
}

bool KArpTable::FindByHWaddress(const std::string& hwAddress, KArpEntry& entry) const
{
    return FindFirst(entries_, [&hwAddress](const KArpEntry& e) { return e.GetHWaddress() == hwAddress; }, entry);
}

bool KArpTable::FindByDevice(const std::string& device, std::vector<KArpEntry>& found) const
{
    return KCollectEntries(entries_, [&device](const KArpEntry& e) { return e.GetDevice() == device; }, found);
}

bool KArpTable::DeleteEntry(const KArpEntry& entry)
{
    // The address and the device come from the kernel's file: only a numeric address and an
    // interface name reach the command.
    if (!KIsDottedAddress(entry.GetIpAddress()) || !IsArpDeviceName(entry.GetDevice()))
        return false;
    return RunAndReadAgain({kArpProgram, "-i", entry.GetDevice(), "--delete", entry.GetIpAddress()});
}

bool KArpTable::DeleteFound(bool found, const KArpEntry& entry)
{
    // Nothing found means the entry is already absent from the snapshot, so no command runs.
    if (!found)
        return true;
    if (!DeleteEntry(entry))
        return false;
    return ReadFromFile(fileName_);
}

bool KArpTable::DeleteByIpAddress(const std::string& ipAddress)
{
    KArpEntry entry;
    // The entry is passed by reference, so DeleteFound sees what the lookup filled in, whichever
    // argument is evaluated first.
    return DeleteFound(FindByIpAddress(ipAddress, entry), entry);
}

bool KArpTable::DeleteByHWaddress(const std::string& hwAddress)
{
    KArpEntry entry;
    return DeleteFound(FindByHWaddress(hwAddress, entry), entry);
}

bool KArpTable::DeleteByIndex(std::size_t index)
{
    if (index >= entries_.size())
        return true;
    // Copied because the deletion clears entries_, which would leave a reference into it dangling.
    const std::string ipAddress = entries_[index].GetIpAddress();
    return DeleteByIpAddress(ipAddress);
}

bool KArpTable::DeleteEach(const std::vector<KArpEntry>& entries)
{
    if (entries.empty())
        return true;
    for (const KArpEntry& entry : entries) {
        if (!DeleteEntry(entry)) {
            // DeleteEntry refuses a bad address or device without reading the file, so the table
            // is read here on every failure.
            ReadFromFile(fileName_);
            return false;
        }
    }
    return ReadFromFile(fileName_);
}

bool KArpTable::DeleteByDevice(const std::string& device)
{
    std::vector<KArpEntry> found;
    FindByDevice(device, found);
    return DeleteEach(found);
}

bool KArpTable::DeleteAll()
{
    // DeleteEach must not walk entries_ itself: the first deletion replaces it in the middle of
    // the loop.
    const std::vector<KArpEntry> all = entries_;
    return DeleteEach(all);
}
