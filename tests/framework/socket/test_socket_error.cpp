// The socket error tables and the address helpers that need no network.

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "framework/archive/error_codes.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "socket/KSocket.h"
#include "socket/KSocketError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <string>

namespace {

// One row per code as the codes are documented: the Linux error, the Windows socket error
// (0 for none), the symbol (empty: no text) and whether it means a lost connection.
struct Row {
    int code;
    // Holds kNone where no Linux error maps to the code.
    int linuxNumber;
    int wsaNumber;
    const char* symbol;
    bool lost;
};

// Marks a missing number in either column; the mapping check for that column is then skipped.
const int kNone = -1;

// The codes run from 4000 to 4060 without a gap. 4017 has neither numbers nor text, 4050 is
// reached from EIO but has no text, and 4048 is the fallback for numbers the maps do not know.
const Row kRows[] = {
    {4000, EINTR, 10004, "T850_EINTR", false},
    {4001, EBADF, 10009, "T850_EBADF", true},
    {4002, EACCES, 10013, "T850_EACCES", false},
    {4003, EFAULT, 10014, "T850_EFAULT", false},
    {4004, EINVAL, 10022, "T850_EINVAL", false},
    {4005, EMFILE, 10024, "T850_EMFILE", false},
    {4006, EINPROGRESS, 10036, "T850_EINPROGRESS", false},
    {4007, EALREADY, 10037, "T850_EALREADY", false},
    {4008, ENOTSOCK, 10038, "T850_ENOTSOCK", true},
    {4009, EDESTADDRREQ, 10039, "T850_EDESTADDRREQ", false},
    {4010, EMSGSIZE, 10040, "T850_EMSGSIZE", false},
    {4011, EPROTOTYPE, 10041, "T850_EPROTOTYPE", false},
    {4012, ENOPROTOOPT, 10042, "T850_ENOPROTOOPT", false},
    {4013, EPROTONOSUPPORT, 10043, "T850_EPROTONOSUPPORT", false},
    {4014, ESOCKTNOSUPPORT, 10044, "T850_ESOCKTNOSUPPORT", false},
    {4015, EOPNOTSUPP, 10045, "T850_EOPNOTSUPP", false},
    {4016, EPFNOSUPPORT, 10046, "T850_EPFNOSUPPORT", false},
    {4017, kNone, kNone, "", false},
    {4018, EADDRINUSE, 10048, "T850_EADDRINUSE", false},
    {4019, EADDRNOTAVAIL, 10049, "T850_EADDRNOTAVAIL", false},
    {4020, ENETDOWN, 10050, "T850_ENETDOWN", true},
    {4021, ENETUNREACH, 10051, "T850_ENETUNREACH", true},
    {4022, ENETRESET, 10052, "T850_ENETRESET", true},
    {4023, ECONNABORTED, 10053, "T850_ECONNABORTED", true},
    {4024, ECONNRESET, 10054, "T850_ECONNRESET", true},
    {4025, ENOBUFS, 10055, "T850_ENOBUFS", false},
    {4026, EISCONN, 10056, "T850_EISCONN", false},
    {4027, ENOTCONN, 10057, "T850_ENOTCONN", true},
    {4028, ESHUTDOWN, 10058, "T850_ESHUTDOWN", false},
    {4029, ETOOMANYREFS, 10059, "T850_ETOOMANYREFS", false},
    {4030, ETIMEDOUT, 10060, "T850_ETIMEDOUT", false},
    {4031, ECONNREFUSED, 10061, "T850_ECONNREFUSED", false},
    {4032, ENAMETOOLONG, 10063, "T850_ENAMETOOLONG", false},
    {4033, EHOSTDOWN, 10064, "T850_EHOSTDOWN", true},
    {4034, EHOSTUNREACH, 10065, "T850_EHOSTUNREACH", true},
    {4035, ENOTEMPTY, 10066, "T850_ENOTEMPTY", false},
    {4036, kNone, 10067, "T850_EPROCLIM", false},
    {4037, EUSERS, 10068, "T850_EUSERS", false},
    {4038, EDQUOT, 10069, "T850_EDQUOT", false},
    {4039, ESTALE, 10070, "T850_ESTALE", false},
    {4040, EREMOTE, 10071, "T850_EREMOTE", false},
    {4041, kNone, 10101, "T850_EDISCON", false},
    {4042, kNone, 10102, "T850_ENOMORE", false},
    {4043, kNone, 10103, "T850_ECANCELLED", false},
    {4044, kNone, 10104, "T850_EINVALIDPROCTABLE", false},
    {4045, kNone, 10105, "T850_EINVALIDPROVIDER", false},
    {4046, kNone, 10106, "T850_EPROVIDERFAILEDINIT", false},
    {4047, kNone, 10112, "T850_EREFUSED", false},
    {4048, kNone, kNone, "T850_SOMESOCKETERROR", false},
    {4049, kNone, 10093, "T850_WSANOTINITIALISED", false},
    {4050, EIO, kNone, "", false},
    {4051, EAGAIN, 10035, "T850_EWOULDBLOCK", false},
    {4052, EPIPE, kNone, "T850_EPIPE", true},
    {4053, kNone, kNone, "T850_ENFILE", false},
    {4054, ENOENT, kNone, "T850_ENOENT", false},
    {4055, kNone, kNone, "T850_EAFNOSUPPORT", false},
    {4056, EBUSY, kNone, "T850_EBUSY", false},
    {4057, ELOOP, kNone, "T850_ELOOP", false},
    {4058, ENOTDIR, kNone, "T850_ENOTDIR", false},
    {4059, EPERM, kNone, "T850_EPERM", false},
    {4060, EROFS, kNone, "T850_EROFS", false},
};

// Gives the newest entry of the ring buffer. The count is taken modulo the capacity, so with a
// capacity of 100 and a count of 205 the newest entry is in slot 5. At least one record must have
// been written, and the result should be read before further logging can reuse the slot.
const KLogRecord& LastRecord()
{
    KLogger* logger = KLogger::GetInstance();
    return logger->GetRecords()[logger->GetCount() % logger->GetCapacity()];
}

}

// Takes each row through both number maps, the lost-connection test and the text lookup, so a new
// code needs its row here to be covered.
TEST(SocketErrorTable, EveryRowMapsBothPlatformsAndCarriesItsText)
{
    const std::set<int> roots = RegisteredRootCodes();
    KErrorMap* map = KErrorMap::GetInstance();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.code);
        if (row.linuxNumber != kNone) {
            EXPECT_EQ(ErrnoToT850Error(row.linuxNumber), row.code);
        }
        if (row.wsaNumber != kNone) {
            EXPECT_EQ(WsaErrorToT850Error(row.wsaNumber), row.code);
        }
        EXPECT_EQ(KSocket::IsConnectionLostError(row.code), row.lost);
        const std::string text = map->GetText(row.code);
        // A code without a symbol gets the map's general text, and the checks on form and root
        // registration do not apply to it.
        if (*row.symbol == '\0') {
            EXPECT_EQ(text, "Undocumented error code");
            continue;
        }
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(text.rfind("Socket error  \n\t ", 0), 0u) << text;
        // The three extra characters are the space and the two brackets: for T850_EINTR, ten
        // characters long, the last 13 are compared.
        EXPECT_EQ(text.substr(text.size() - std::string(row.symbol).size() - 3),
                  std::string(" (") + row.symbol + ")");
        EXPECT_EQ(roots.count(row.code), 1u);
    }
}

TEST(SocketErrorTable, TextsKeepTheirExactForm)
{
    KErrorMap* map = KErrorMap::GetInstance();
    // This code has no description, so the space before it and the space before the bracket stand
    // side by side.
    EXPECT_EQ(map->GetText(4000), "Socket error  \n\t  (T850_EINTR)");
    EXPECT_EQ(map->GetText(4052), "Socket error  \n\t Broken pipe. (T850_EPIPE)");
    EXPECT_EQ(map->GetText(4024), "Socket error  \n\t Connection reset by peer. The remote peer forced the "
                                  "session to be closed. (T850_ECONNRESET)");
    EXPECT_EQ(map->GetText(4018), "Socket error  \n\t Address is already in use. Port has already been "
                                  "allocated. (T850_EADDRINUSE)");
}

TEST(SocketErrorTable, NumbersOutsideTheTableAreUnknown)
{
    // ENFILE and EAFNOSUPPORT have texts (4053, 4055) but no place in the maps.
    for (int number : {ENFILE, EAFNOSUPPORT, 0, 200, -1})
        EXPECT_EQ(ErrnoToT850Error(number), 4048) << number;
    // 10047 and 10062 are gaps between mapped Windows numbers. 5, 11 and 32 are the Linux values
    // of EIO, EAGAIN and EPIPE, which the Windows map must not recognise.
    for (int number : {10047, 0, 5, 11, 32, 10062, 20000})
        EXPECT_EQ(WsaErrorToT850Error(number), 4048) << number;
}

TEST(SocketErrorTable, UnknownNumberLeavesATimingPointWithTheNumber)
{
    // The caller gets only the general 4048, so the log record is where the original 200 survives.
    EXPECT_EQ(SocketErrorToT850Error(200), 4048);
    const KLogRecord& r = LastRecord();
    EXPECT_EQ(r.eventType, kLogTimingPoint);
    EXPECT_EQ(r.classNumber, 40);
    EXPECT_EQ(r.number, 1);
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.object, 0u);
    EXPECT_EQ(r.extra, 0u);

    // A number found in the map must write no record, so the count stays the same.
    const uint32_t count = KLogger::GetInstance()->GetCount();
    EXPECT_EQ(SocketErrorToT850Error(EPIPE), 4052);
    EXPECT_EQ(KLogger::GetInstance()->GetCount(), count);

    // Without an argument the function takes the number from errno, which is why errno is set
    // directly before the call.
    errno = ECONNREFUSED;
    EXPECT_EQ(SocketErrorToT850Error(), 4031);
}

// Startup errors have a map of their own. The same Windows number means something else there:
// 10036 gives 4102 here but 4006 in the socket map, and 10004 gives 4105 instead of 4000.
TEST(SocketErrorTable, WindowsStartupErrors)
{
    EXPECT_EQ(WsaStartupErrorToT850Error(10091), 4100);
    EXPECT_EQ(WsaStartupErrorToT850Error(10092), 4101);
    EXPECT_EQ(WsaStartupErrorToT850Error(10036), 4102);
    EXPECT_EQ(WsaStartupErrorToT850Error(10067), 4103);
    EXPECT_EQ(WsaStartupErrorToT850Error(10014), 4104);
    EXPECT_EQ(WsaStartupErrorToT850Error(10004), 4105);
}

TEST(SocketErrorTable, RegistrationOfTheClassBands)
{
    const std::set<int> roots = RegisteredRootCodes();
    KErrorMap* map = KErrorMap::GetInstance();
    // The codes in these bands that must be registered as root codes; the others must have a text
    // without being roots.
    const std::set<int> expectedRoots = {4100, 4101, 4102, 4103, 4104, 4105, 4106, 4107, 4113, 4114, 4115,
                                         4116, 4117, 4118, 4201, 4203, 4205, 4210, 4301, 4305, 4307, 4308};
    for (int code = 4100; code <= 4310; ++code) {
        // Selects 4100 to 4124, 4200 to 4210 and 4300 to 4310. Codes between the bands are
        // skipped, so nothing is claimed about them.
        const bool registered = (code <= 4124) || (code >= 4200 && code <= 4210) || (code >= 4300);
        if (!registered)
            continue;
        SCOPED_TRACE(code);
        EXPECT_TRUE(map->HasText(code));
        // Each set yields 0 or 1, so this catches a root code that is missing as well as one that
        // is not expected.
        EXPECT_EQ(roots.count(code), expectedRoots.count(code));
    }
    EXPECT_EQ(map->GetText(4116), "KSocket::GetIpAddresOfInterface() Error \n\t Failed to get the ip address "
                                  "from the interface. (KSOCKET_GETIPADDRESSOFINTERFACE_ERRORQUERYINGADDRESS)");
    EXPECT_EQ(map->GetText(4308), "KSocketUDP::JoinMulticastGroup() Error  \n\t Gateway not found. "
                                  "(KSOCKETUDP_JOINMULTICASTGROUP_GATEWAY)");
    EXPECT_EQ(map->GetText(4210), "KSocketTCP::OpenClientSocket() Error  \n\t Failed to connect before timeout. "
                                  "(KSOCKETTCP_OPENCLIENTSOCKET_TIMEOUT)");
}

TEST(SocketConnectionLost, CodesOutsideTheLostSetAreNot)
{
    // The sign matters: 4024 means a lost connection, -4024 does not. 2111 is not counted here
    // either, though it does count in the root error test below.
    for (int code : {4000, 4030, 4031, 4048, 4051, 4060, 4201, 4210, 2111, 0, -4024, 4124})
        EXPECT_FALSE(KSocket::IsConnectionLostError(code)) << code;
}

TEST(SocketConnectionLost, RootErrorTestCountsTheNetworkObjectCodes)
{
    KErrorHandler* tree = KErrorHandler::GetInstance();
    for (int code : {2111, 2115, 2118, 4001, 4024, 4052}) {
        tree->SetRootError(code, "x");
        // Adds an entry after the root. The answer must still be true, because the root decides
        // and not the latest error.
        tree->SetError(2105, "cascade");
        EXPECT_TRUE(KSocket::IsConnectionLostRootError()) << code;
    }
    // 2105 is harmless as a later entry above and does not count as a lost connection when it is
    // the root either.
    for (int code : {2000, 2105, 4031, 4051, 0}) {
        tree->SetRootError(code, "x");
        EXPECT_FALSE(KSocket::IsConnectionLostRootError()) << code;
    }
}

TEST(SocketConnectionLost, ASocketWithoutDescriptorIsLost)
{
    // A new socket has no error recorded, so it is the missing descriptor alone that makes it
    // count as lost.
    KSocket socket;
    EXPECT_EQ(socket.GetDescriptor(), -1);
    EXPECT_EQ(socket.GetLastError(), 0);
    EXPECT_TRUE(socket.IsConnectionLost());
}

TEST(SocketAddress, ParseDottedAddress)
{
    struct Case {
        const char* text;
        unsigned char bytes[4];
    };
    // The parser is lenient. Missing parts become 0, a fifth part is ignored, and text without
    // digits gives 0. Values keep only their low eight bits: 300 becomes 300 - 256 = 44, and -1
    // becomes 255.
    const Case cases[] = {
        {"10.1", {10, 1, 0, 0}},
        {"192.168.0.300", {192, 168, 0, 44}},
        {"225.0.0.37", {225, 0, 0, 37}},
        {"", {0, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {"-1.x.7", {255, 0, 7, 0}},
    };
    for (const Case& c : cases) {
        // Filled with nines so that a byte the parser leaves unwritten shows up, above all for the
        // empty text.
        unsigned char bytes[4] = {9, 9, 9, 9};
        KSocket::ParseDottedAddress(c.text, bytes);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(bytes[i], c.bytes[i]) << c.text << " byte " << i;
    }
    unsigned char bytes[4] = {9, 9, 9, 9};
    // A null text must also write all four bytes. The sum is zero only if each of them is, since
    // they cannot be negative.
    KSocket::ParseDottedAddress(nullptr, bytes);
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2] + bytes[3], 0);
}

// Class D is a first byte from 224 to 239, so 223 and 240 are the nearest values on either side.
TEST(SocketAddress, MulticastAddressIsClassD)
{
    for (const char* text : {"225.0.0.37", "239.255.255.255", "224.0.0.1"})
        EXPECT_TRUE(KSocket::IsMulticastAddress(text)) << text;
    for (const char* text : {"223.1.2.3", "240.0.0.1", "10.0.0.1", ""})
        EXPECT_FALSE(KSocket::IsMulticastAddress(text)) << text;
}

// Returns 0 for a valid address and the error code 4118 otherwise, so the result must not be read
// as a boolean. Unlike ParseDottedAddress(), it accepts only four plain decimal parts: leading
// zeros, signs, spaces and values above 255 are refused.
TEST(SocketAddress, ValidIpAddressIsCanonical)
{
    for (const char* text : {"10.0.0.1", "0.0.0.0", "255.255.255.255", "192.0.2.1"}) {
        EXPECT_EQ(KSocket::IsValidIpAddress(text), 0) << text;
    }
    KErrorHandler* tree = KErrorHandler::GetInstance();
    for (const char* text : {"010.0.0.1", "1.2.3", "256.1.1.1", "1.2.3.4.5", " 1.2.3.4", "1.2.3.4 ", "+1.2.3.4",
                             "", "a.b.c.d"}) {
        // The planted root must be gone afterwards: a refusal starts a new tree with 4118 as its
        // single entry instead of adding to the old one.
        tree->SetRootError(77, "sentinel");
        EXPECT_EQ(KSocket::IsValidIpAddress(text), 4118) << text;
        EXPECT_EQ(tree->GetRootErrorCode(), 4118);
        EXPECT_EQ(tree->GetLastIndex(), 0);
    }
}

TEST(SocketAddress, SameSubnetOfAGivenNetwork)
{
    EXPECT_TRUE(KSocket::IsSameSubnet("192.168.2.0", "255.255.255.0", "192.168.2.77"));
    EXPECT_FALSE(KSocket::IsSameSubnet("192.168.2.0", "255.255.255.0", "192.168.1.77"));
    EXPECT_TRUE(KSocket::IsSameSubnet("10.0.0.0", "255.0.0.0", "10.200.3.4"));
    EXPECT_FALSE(KSocket::IsSameSubnet("0.0.0.0", "255.255.255.255", "192.168.1.77"));
    EXPECT_TRUE(KSocket::IsSameSubnet("1.2.3.4", "0.0.0.0", "9.9.9.9"));
}

// The programs of this build ignore SIGPIPE once they use sockets: a write to a dropped
// connection fails with an error instead of ending the process.
TEST(SocketLibrary, ProgramsIgnoreBrokenPipe)
{
    // Restores the default first, so that the ignored state found below must come from the call
    // that follows and not from earlier socket use.
    std::signal(SIGPIPE, SIG_DFL);
    EXPECT_EQ(KSocket::AcquireSocketLibrary(), 0);
    struct sigaction now {};
    // With a null new action, sigaction() only reads the current setting and changes nothing.
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}
