/*
 * Holds the zones of a wheel tracker and fills them either from a message body or from a settings
 * archive. Both ways first establish the number of zones, then size the list through Resize, then
 * let each zone read its own data. Resize is the one place where the list changes length, and its
 * 16-bit argument keeps the length within what the u16 count in the body can express.
 */
#include "api/wheeltracker/KWheelTrackerDomainList.h"

#include "archive/KArchive.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cmath>
#include <cstdio>

namespace {

const KErrorRegistrar kErrors[] = {
    {KWheelTrackerDomainList::kErrorNumberOfZones,
     "KWheelTrackerDomainList::ReadObject() Error  \n\t Error reading numberOfZones from archive\n\t "
     "(KWHEELTRACKERDOMAINLIST_READOBJECT_NROFZONES)",
     0},
    {KWheelTrackerDomainList::kErrorDomain,
     "KWheelTrackerDomainList::ReadObject() Error  \n\t Error reading domain i from archive\n\t "
     "(KWHEELTRACKERDOMAINLIST_READOBJECT_DOMAINI)",
     0},
    {KWheelTrackerDomainList::kErrorUnitTest,
     "KWheelTrackerDomainList::UnitTest() Error  \n\t (KWHEELTRACKERDOMAINLIST_UNITTEST)", 1},
    {KWheelTrackerDomainList::kErrorReadDataNoFile,
     "KWheelTrackerDomainList::ReadData() Error  \n\t File not found \n\t (KWHEELTRACKERDOMAINLIST_READDATA_NOFILE)",
     1},
    {KWheelTrackerDomainList::kErrorReadDataDecode,
     "KWheelTrackerDomainList::ReadData() Error  \n\t (KWHEELTRACKERDOMAINLIST_READDATA_DECODE)", 0},
    {KWheelTrackerDomainList::kErrorReadData, "KWheelTrackerDomainList::ReadData() Error  \n\t (KWHEELTRACKERDOMAINLIST_READDATA)",
     0},
};

const char kNumberOfZonesKey[] = "WheeltrackerDomain_nrOfZones";

// The smallest zone body: its two sizes.
constexpr std::size_t kMinimumDomainBody = 4;

}

std::size_t KWheelTrackerDomainList::GetBodyLength() const
{
    // The 2 bytes are the zone count; two computed zones give 2 + 2 x 196 = 394.
    std::size_t bytes = 2;
    for (const auto& domain : domains_)
        bytes += domain->GetBodyLength();
    return bytes;
}

int KWheelTrackerDomainList::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(GetNumberOfDomains());
    for (const auto& domain : domains_) {
        // Stopping early loses no error, since the zone's failure is the writer's own result,
        // returned below.
        if (domain->Encode(writer) != 0)
            break;
    }
    return writer.Result();
}

int KWheelTrackerDomainList::Decode(KMessageReader& reader)
{
    uint16_t count = 0;
    // Checked before Resize, so a count the body cannot hold leaves the present zones alone: 3
    // zones need at least 12 more bytes. A failure in a later zone, by contrast, leaves the
    // earlier ones already decoded.
    if (!reader.ReadU16(count) || !reader.Require(count, kMinimumDomainBody))
        return reader.Result();
    Resize(count);
    for (const auto& domain : domains_) {
        const int code = domain->Decode(reader);
        if (code != 0)
            return code;
    }
    return 0;
}

int KWheelTrackerDomainList::ReadObject(KArchive* archive)
{
    double zones = 0.0;
    if (archive->ReadObject(kNumberOfZonesKey, &zones) != 0)
        return K_CASCADE_ERROR(kErrorNumberOfZones);
    // A value that names no number of zones is refused before it is converted: a negative
    // one would otherwise ask for tens of thousands of zones, and one beyond any integer has
    // no conversion at all.
    const double whole = std::floor(zones);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    // Because of the floor, 2.7 gives 2 zones, 65535.9 still gives 65535, and -0.5 becomes -1 and
    // is refused.
    if (!(whole >= 0.0 && whole <= 65535.0))
        return K_ROOT_ERROR(kErrorNumberOfZones);
    Resize(static_cast<uint16_t>(whole));

    for (std::size_t i = 0; i < domains_.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "WTDomain%u", static_cast<unsigned>(i));
        // The name has to be set before the read, because the zone looks up its box under it. The
        // longest, "WTDomain65534", fits the buffer with room to spare.
        domains_[i]->SetName(name);
        if (domains_[i]->ReadObject(archive) != 0)
            return K_CASCADE_ERROR(kErrorDomain);
    }
    return 0;
}

KWheelTrackerDomain* KWheelTrackerDomainList::GetDomain(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= domains_.size())
        return nullptr;
    return domains_[index].get();
}

const KWheelTrackerDomain* KWheelTrackerDomainList::GetDomain(int index) const
{
    // Casting const away is sound here because the other overload changes nothing; both share one
    // range check.
    return const_cast<KWheelTrackerDomainList*>(this)->GetDomain(index);
}

void KWheelTrackerDomainList::Resize(uint16_t count)
{
    // An equal count keeps the zone objects, with their names and any pointers from GetDomain. A
    // different count destroys them all, even when the list grows, and the new zones have no names
    // or planes yet.
    if (count == domains_.size())
        return;
    domains_.clear();
    for (uint16_t i = 0; i < count; ++i)
        domains_.push_back(std::make_unique<KWheelTrackerDomain>());
}
