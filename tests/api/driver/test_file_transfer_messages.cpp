// The file-transfer messages' bodies, checked against bodies built by hand from the wire layout.

#include "api/driver/KMessageFileTransfer.h"
#include "api/driver/KMessageFileTransferReply.h"
#include "framework/socket/socket_test_support.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"
#include "peers/frame_wire.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using framepeer::U32;
using framepeer::WireText;

namespace {

const int kTooShort = KMessageReader::kErrorBodyTooShort;

// The buffer is exactly BodyLength() bytes long, so the check on Written() ties the two together:
// a body shorter than its announced length fails here even if its bytes are right.
std::string Encoded(const KMessage& message)
{
    std::vector<uint8_t> bytes(message.BodyLength());
    KMessageWriter writer(bytes.data(), bytes.size());
    EXPECT_EQ(message.Encode(writer), 0);
    EXPECT_EQ(writer.Written(), bytes.size());
    return std::string(bytes.begin(), bytes.end());
}

// The reader works on the body's own bytes, so the string must outlive the call; a temporary
// passed as the argument does.
int Decode(KMessage& message, const std::string& body)
{
    KMessageReader reader(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    return message.Decode(reader);
}

// The length is written out by hand rather than taken from Body(), which gives BodyLength() an
// independent number to match.
struct Golden {
    const char* name;
    uint32_t type;
    std::string source;
    std::string destination;
    uint32_t size;
    std::size_t length;
};

// A body is 4 bytes of type, a 2-byte length before each path, the path characters and 4 bytes of
// size: the second row gives 4 + 2 + 10 + 2 + 20 + 4 = 42.
const Golden kGolden[] = {
    {"empty paths", 4, "", "", 0, 12},
    {"paths of 10 and 20 characters", 1, "c:\\ft\\abcd", "/flash/update/abc.gz", 5000, 42},
    {"large type and size", 0xFFFFFFFFu, "a", "", 0x12345678u, 13},
};

std::string Body(const Golden& g)
{
    return U32(g.type) + WireText(g.source) + WireText(g.destination) + U32(g.size);
}

TEST(FileTransferMessage, GoldenBodies)
{
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.name);
        const KMessageFileTransfer message(g.type, g.source, g.destination, g.size);
        EXPECT_EQ(message.BodyLength(), g.length);
        EXPECT_EQ(Encoded(message), Body(g));
        EXPECT_EQ(message.GetReplyToNumber(), 0);

        // Starting from other values shows up a decode that skips a field, above all for the empty
        // paths.
        KMessageFileTransfer decoded(9, "old source", "old destination", 9);
        EXPECT_EQ(Decode(decoded, Body(g)), 0);
        EXPECT_EQ(decoded.GetTransferType(), g.type);
        EXPECT_EQ(decoded.GetSourcePath(), g.source);
        EXPECT_EQ(decoded.GetDestinationPath(), g.destination);
        EXPECT_EQ(decoded.GetSize(), g.size);
        EXPECT_EQ(decoded.BodyLength(), g.length);
    }
    const KMessageFileTransfer empty;
    // A default message differs from the first row only in its type, so the leading four bytes
    // change from 4 to 0.
    EXPECT_EQ(Encoded(empty), Body(kGolden[0]).replace(0, 4, U32(0)));
}

// A body cut anywhere, or a path longer than what arrived, fails the decode.
TEST(FileTransferMessage, ShortBodiesFail)
{
    const std::string body = Body(kGolden[1]);
    // Stops one byte short of the full 42, so cuts between fields are tried as well as cuts inside
    // them.
    for (std::size_t length = 0; length < body.size(); ++length) {
        KMessageFileTransfer message;
        EXPECT_EQ(Decode(message, body.substr(0, length)), kTooShort) << length;
        EXPECT_EQ(TreeCodes(), std::vector<int> {kTooShort});
    }
    KMessageFileTransfer message;
    // The source path announces 60000 characters but only five follow.
    EXPECT_EQ(Decode(message, U32(1) + framepeer::U16(60000) + "short"), kTooShort);
}

TEST(FileTransferReply, SecondValueFirst)
{
    KMessageFileTransferReply reply;
    EXPECT_EQ(reply.GetFirst(), 0u);
    EXPECT_EQ(reply.GetSecond(), 0u);
    EXPECT_EQ(Encoded(reply), std::string(8, '\0'));
    reply.SetFirst(0x01020304);
    reply.SetSecond(0xA0B0C0D0);
    EXPECT_EQ(reply.BodyLength(), 8);
    // All eight bytes differ, so swapped values or a wrong byte order cannot pass.
    EXPECT_EQ(Encoded(reply), U32(0xA0B0C0D0) + U32(0x01020304));

    KMessageFileTransferReply decoded;
    EXPECT_EQ(Decode(decoded, U32(7) + U32(8)), 0);
    EXPECT_EQ(decoded.GetSecond(), 7u);
    EXPECT_EQ(decoded.GetFirst(), 8u);
    EXPECT_EQ(Decode(decoded, U32(7)), kTooShort);
}

// The transport makes both from their class numbers.
TEST(FileTransferMessages, RegisteredByClassNumber)
{
    // An unknown class number that yielded null would fail the cast check, not crash.
    std::unique_ptr<KAnyObject> transfer(KAnyObject::CreateInstance(154));
    EXPECT_NE(dynamic_cast<KMessageFileTransfer*>(transfer.get()), nullptr);
    std::unique_ptr<KAnyObject> reply(KAnyObject::CreateInstance(156));
    EXPECT_NE(dynamic_cast<KMessageFileTransferReply*>(reply.get()), nullptr);
    EXPECT_EQ(KAnyObject::IsKindOf(154, 150), 1);
    EXPECT_EQ(KAnyObject::IsKindOf(156, 150), 1);
}

}
