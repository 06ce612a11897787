/*
 * Turns the text columns of a routing-table line into an entry, and converts its address words to
 * and from dotted text. The words are what is stored; each text is made anew when asked for.
 */
#include "net/KRouteEntry.h"

#include "net/KAddressWord.h"
#include "net/KTableFile.h"

KRouteEntry KRouteEntry::FromColumns(const std::vector<std::string>& columns)
{
    KRouteEntry entry;
    // The columns are indexed unchecked, so the caller must pass at least kColumnCount of them.
    entry.iface_ = columns[0];
    entry.destination_ = static_cast<uint32_t>(KTableNumber(columns[1], 16));
    entry.gateway_ = static_cast<uint32_t>(KTableNumber(columns[2], 16));
    // Read as hexadecimal, "0401" gives 0x0401, which is kFlagUp together with kFlagStatic.
    entry.flags_ = static_cast<uint16_t>(KTableNumber(columns[3], 16));
    entry.refCnt_ = static_cast<uint32_t>(KTableNumber(columns[4], 10));
    entry.use_ = static_cast<uint32_t>(KTableNumber(columns[5], 10));
    entry.metric_ = static_cast<uint32_t>(KTableNumber(columns[6], 10));
    entry.mask_ = static_cast<uint32_t>(KTableNumber(columns[7], 16));
    entry.mtu_ = static_cast<uint32_t>(KTableNumber(columns[8], 10));
    entry.window_ = static_cast<uint32_t>(KTableNumber(columns[9], 10));
    entry.irtt_ = static_cast<uint32_t>(KTableNumber(columns[10], 10));
    return entry;
}

std::string KRouteEntry::GetDestinationText() const
{
    return KAddressWordToText(destination_);
}

void KRouteEntry::SetDestination(const std::string& dotted)
{
    destination_ = KAddressWordFromText(dotted);
}

std::string KRouteEntry::GetGatewayText() const
{
    return KAddressWordToText(gateway_);
}

void KRouteEntry::SetGateway(const std::string& dotted)
{
    gateway_ = KAddressWordFromText(dotted);
}

std::string KRouteEntry::GetMaskText() const
{
    return KAddressWordToText(mask_);
}

void KRouteEntry::SetMask(const std::string& dotted)
{
    mask_ = KAddressWordFromText(dotted);
}
