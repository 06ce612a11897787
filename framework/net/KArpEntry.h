#ifndef KARPENTRY_H
#define KARPENTRY_H

#include <cstdint>
#include <string>
#include <vector>

// One line of the kernel's ARP table, its texts as printed. A new entry has empty texts and
// both numbers 0.
class KArpEntry {
public:
    // The entry of an ARP-table line's six columns: IP address, HW type, Flags, HW address,
    // Mask, Device. HW type and Flags are hexadecimal with "0x"; Device is the rest of the line.
    static const std::size_t kColumnCount = 6;
    static KArpEntry FromColumns(const std::vector<std::string>& columns);

    const std::string& GetIpAddress() const { return ipAddress_; }
    uint32_t GetHWtype() const { return hwType_; }
    uint32_t GetFlags() const { return flags_; }
    const std::string& GetHWaddress() const { return hwAddress_; }
    const std::string& GetMask() const { return mask_; }
    const std::string& GetDevice() const { return device_; }

private:
    std::string ipAddress_;
    uint32_t hwType_ = 0;
    uint32_t flags_ = 0;
    std::string hwAddress_;
    std::string mask_;
    std::string device_;
};

#endif
