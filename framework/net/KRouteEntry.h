#ifndef KROUTEENTRY_H
#define KROUTEENTRY_H

#include <cstdint>
#include <string>
#include <vector>

// One line of the kernel's IPv4 routing table. Destination, gateway and mask are address words
// (KAddressWord.h), readable as words or as dotted texts; a text that is not an address sets
// the all-ones word. A new entry has an empty interface name and every number 0.
class KRouteEntry {
public:
    // Route flags: up, and static (set by hand).
    static const uint16_t kFlagUp = 0x0001;
    static const uint16_t kFlagStatic = 0x0400;

    // The entry of a routing-table line's eleven columns: Iface, Destination, Gateway, Flags,
    // RefCnt, Use, Metric, Mask, MTU, Window, IRTT. The address columns and Flags are
    // hexadecimal, the others decimal.
    static const std::size_t kColumnCount = 11;
    static KRouteEntry FromColumns(const std::vector<std::string>& columns);

    const std::string& GetIface() const { return iface_; }
    void SetIface(const std::string& iface) { iface_ = iface; }

    uint32_t GetDestination() const { return destination_; }
    std::string GetDestinationText() const;
    void SetDestination(const std::string& dotted);

    uint32_t GetGateway() const { return gateway_; }
    std::string GetGatewayText() const;
    void SetGateway(const std::string& dotted);

    uint16_t GetFlags() const { return flags_; }
    void SetFlags(uint16_t flags) { flags_ = flags; }

    uint32_t GetRefCnt() const { return refCnt_; }
    uint32_t GetUse() const { return use_; }

    uint32_t GetMetric() const { return metric_; }
    void SetMetric(uint32_t metric) { metric_ = metric; }

    uint32_t GetMask() const { return mask_; }
    std::string GetMaskText() const;
    void SetMask(const std::string& dotted);

    uint32_t GetMTU() const { return mtu_; }
    void SetMTU(uint32_t mtu) { mtu_ = mtu; }

    uint32_t GetWindow() const { return window_; }
    void SetWindow(uint32_t window) { window_ = window; }

    uint32_t GetIRTT() const { return irtt_; }
    void SetIRTT(uint32_t irtt) { irtt_ = irtt; }

private:
    std::string iface_;
    uint32_t destination_ = 0;
    uint32_t gateway_ = 0;
    uint16_t flags_ = 0;
    uint32_t refCnt_ = 0;
    uint32_t use_ = 0;
    uint32_t metric_ = 0;
    uint32_t mask_ = 0;
    uint32_t mtu_ = 0;
    uint32_t window_ = 0;
    uint32_t irtt_ = 0;
};

#endif
