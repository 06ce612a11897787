/*
 * Holds what the kinds of value have in common: the default refusals of AssignTo, the placeholders
 * for a missing value and quality, and the archive statements for status and time stamp. A kind
 * overrides the one AssignTo overload for its own class, so a call with a target of another kind
 * ends in a refusal here.
 */
#include "launcher/corvel/KValue.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/archive/KArchiveM.h"
#include "launcher/corvel/KValueErrors.h"

#include <cstring>
#include <limits>

using namespace KValueError;

namespace {

// 107400 and 107401 have no text: the tree shows them as undocumented.
const KErrorRegistrar kErrors[] = {
    {kRead1D, "KValue1D::ReadFrom() Error  \n\t (KCOREVALUE1D_READFROM)", 0},
    {kWrite1D, "KValue1D::WriteOn() Error  \n\t (KCOREVALUE1D_WRITEON)", 0},
    {kRead3DBadDimension,
     "KValue3D::ReadFrom() Error  \n\t Matrix dimensions are invalid. (KCOREVALUE3D_READFROM_BADDIMENSION)", 1},
    {kRead3D, "KValue3D::ReadFrom() Error  \n\t (KCOREVALUE3D_READFROM)", 0},
    {kWrite3D, "KValue3D::WriteOn() Error  \n\t (KCOREVALUE3D_WRITEON)", 0},
    {kRead6DBadDimension,
     "KValue6D::ReadFrom() Error  \n\t Matrix dimensions are invalid. (KCOREVALUE6D_READFROM_BADDIMENSION)", 1},
    {kRead6DNotFrame, "KValue6D::ReadFrom() Error  \n\t Matrix is not a frame. (KCOREVALUE6D_READFROM_NOTFRAME)", 1},
    {kRead6D, "KValue6D::ReadFrom() Error  \n\t (KCOREVALUE6D_READFROM)", 0},
    {kWrite6D, "KValue6D::WriteOn() Error  \n\t (KCOREVALUE6D_WRITEON)", 0},
    {kAssignTo1D,
     "KValue::AssignTo() Error \n\t Could not convert to 1D value. (KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_1D)",
     1},
    {kAssignTo3D,
     "KValue::AssignTo() Error \n\t Could not convert to 3D value. (KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_3D)",
     1},
    {kAssignTo6D,
     "KValue::AssignTo() Error \n\t Could not convert to 6D value. (KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_6D)",
     1},
    {kAssignToCentroid,
     "KValue::AssignTo() Error \n\t Could not convert to centroid value. "
     "(KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_CENTROID)",
     1},
    {kAssignToTime,
     "KValue::AssignTo() Error \n\t Could not convert to time value. "
     "(KCOREVALUE_ASSIGNTO_ASSIGNMENTOFINCOMPATIBLETYPES_TIME)",
     1},
};

}

// A KValue3D asked to fill a KValue1D ends here, for example. The target has no parameter name
// because it is not touched, and the error is a root since nothing failed below it.
int KValue::AssignTo(KValue1D&) const
{
    return K_ROOT_ERROR(kAssignTo1D);
}

int KValue::AssignTo(KValue3D&) const
{
    return K_ROOT_ERROR(kAssignTo3D);
}

int KValue::AssignTo(KValue6D&) const
{
    return K_ROOT_ERROR(kAssignTo6D);
}

int KValue::AssignTo(KValueCentroid&) const
{
    return K_ROOT_ERROR(kAssignToCentroid);
}

int KValue::AssignTo(KValueTime&) const
{
    return K_ROOT_ERROR(kAssignToTime);
}

// Being a NaN, the result compares unequal even to itself, so test for it with std::isnan and not
// with ==.
double KValue::NoValue()
{
    const uint64_t bits = 0xFFF8000000000000ULL;
    double value = 0;
    // Copies the bit pattern as it stands; a plain assignment would convert the integer to a large
    // ordinary number.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Positive infinity, which compares greater than any finite quality.
double KValue::NoQuality()
{
    return std::numeric_limits<double>::infinity();
}

int KValue::WriteStatusAndTimestamp(KArchiveM& archive) const
{
    // A failed status write returns the archive's result unchanged, and no time stamp is written
    // after it.
    if (const int result = archive.WriteObject("status", static_cast<int>(status_)))
        return result;
    return archive.WriteObject("timestamp", static_cast<long>(timestamp_));
}

void KValue::ReadStatus(KArchiveM& archive, int32_t timestamp)
{
    int status = 0;
    // The result is ignored on purpose: status starts at 0 and replaces the old status_ even when
    // the statement is missing.
    archive.ReadObject("status", &status);
    status_ = status;
    // Comes from the caller, not from the archive.
    timestamp_ = timestamp;
}
