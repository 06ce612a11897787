// What each build counts as this computer's addresses, in a test network whose host name
// resolves to 192.0.2.1 and where the veth's other end has 192.0.2.7: the launcher takes the
// host name's addresses, the other builds their Ethernet interfaces'. Also the launcher's
// silence on the message event handler's codes.

#include "error/KErrorMap.h"
#include "socket/KSocket.h"
#include "socket/KSocketVariant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(LocalAddresses, AsTheBuildCountsThem)
{
    std::vector<std::string> addresses;
    ASSERT_EQ(KSocket::GetLocalIpAddresses(addresses), 0);
    EXPECT_EQ(addresses, std::vector<std::string>{"192.0.2.1"});

    std::vector<std::string> byName;
    ASSERT_EQ(KSocket::GetHostNameIpAddresses(byName), 0);
    EXPECT_EQ(byName, std::vector<std::string>{"192.0.2.1"});

    // 192.0.2.7 is an address of this machine, but neither of its host name nor of an eth
    // interface: no build counts it as its own.
    EXPECT_TRUE(KSocket::IsSameSubnet("127.0.0.1", "255.255.255.255", "192.0.2.1"));
    EXPECT_FALSE(KSocket::IsSameSubnet("127.0.0.1", "255.255.255.255", "192.0.2.7"));
}

TEST(LocalAddresses, EventHandlerCodesHaveTextsOutsideTheLauncher)
{
    for (int code = 17000; code <= 17005; ++code) {
        if (kSocketLocalAddressesFromHostName) {
            EXPECT_FALSE(KErrorMap::GetInstance()->HasText(code)) << code;
        }
    }
    EXPECT_EQ(KErrorMap::GetInstance()->HasText(17003) != 0, !kSocketLocalAddressesFromHostName);
}
