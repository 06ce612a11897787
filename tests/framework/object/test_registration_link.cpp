#include "error/KErrorMap.h"
#include "log/KLogVariant.h"
#include "object/KAnyObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// This program refers to no symbol of the registering units below; the linker must keep them.
TEST(RegistrationLink, ClassOfUnreferencedUnitIsRegistered)
{
    std::unique_ptr<KAnyObject> object(KAnyObject::CreateInstance(9990));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->GetClassName(), "KRegistrationFixture");
    EXPECT_EQ(KAnyObject::IsKindOf(9990, 10), 1);
}

TEST(RegistrationLink, ErrorCodesOfUnreferencedUnitsAreRegistered)
{
    KErrorMap* map = KErrorMap::GetInstance();
    EXPECT_EQ(map->HasText(999001), 1);
    // The event log's unit is a framework unit this program never calls (the launcher's build
    // registers none of its texts); so is the UDP socket's, in every build.
    if (kRegistersLoggerTexts) {
        EXPECT_EQ(map->GetText(120008), "KLogger::WriteBinary() Error  \n\t (KLOGGER_WRITEBINARY)");
    }
    EXPECT_EQ(map->GetText(4300), "KSocketUDP::Open() Error  \n\t (KSOCKETUDP_OPEN)");
}
