#ifndef KWHEELTRACKERDOMAINLIST_H
#define KWHEELTRACKERDOMAINLIST_H

#include "api/wheeltracker/KWheelTrackerDomain.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class KArchive;
class KMessageReader;
class KMessageWriter;

// The zones of a wheel tracker, read from a settings archive and carried in the camera
// calibration. In an archive: "WheeltrackerDomain_nrOfZones" (a DOUBLE, its whole part the
// number of zones), one 2 x 5 box per zone under "WTDomain0", "WTDomain1" ..., and the one
// transform "Tcmm2wt" that every zone reads. Nothing writes that form.
//
// Body: the number of zones (u16), then each zone's body.
class KWheelTrackerDomainList {
public:
    static constexpr int kErrorNumberOfZones = 71900;
    static constexpr int kErrorDomain = 71901;
    static constexpr int kErrorUnitTest = 71902;
    static constexpr int kErrorReadDataNoFile = 71903;
    static constexpr int kErrorReadDataDecode = 71904;
    static constexpr int kErrorReadData = 71905;

    KWheelTrackerDomainList() = default;
    virtual ~KWheelTrackerDomainList() = default;

    KWheelTrackerDomainList(const KWheelTrackerDomainList&) = delete;
    KWheelTrackerDomainList& operator=(const KWheelTrackerDomainList&) = delete;

    virtual std::size_t GetBodyLength() const;
    virtual int Encode(KMessageWriter& writer) const;
    // A count other than the present one replaces the zones by that many new ones, once the
    // body is known to be long enough for them; then every zone reads its body. 0, or the
    // reader's code.
    virtual int Decode(KMessageReader& reader);
    // 71900 when the number of zones is missing or no count (not finite, negative, above
    // 65535); 71901 at the first zone that cannot be read, the zones before it read.
    virtual int ReadObject(KArchive* archive);

    uint16_t GetNumberOfDomains() const { return static_cast<uint16_t>(domains_.size()); }
    // Null for an index past the last zone.
    KWheelTrackerDomain* GetDomain(int index);
    const KWheelTrackerDomain* GetDomain(int index) const;

private:
    // Exactly count zones: the present ones when there are as many, else new ones.
    void Resize(uint16_t count);

    std::vector<std::unique_ptr<KWheelTrackerDomain>> domains_;
};

#endif
