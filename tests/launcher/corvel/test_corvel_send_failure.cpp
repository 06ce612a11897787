// A send of each of the client's messages to the Corvel server over a connection whose socket
// the client has closed: every send fails in the transport.

#include "corvel_client_defaults.h"
#include "framework/archive/error_codes.h"
#include "framework/net/net_peer_support.h"
#include "recording_corvel_client.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace corvelclient;

class CorvelSendFailureTest : public NetPeerTest {};

TEST_F(CorvelSendFailureTest, ATransportFailureIsToppedWithTheClassCode)
{
    Start([](framepeer::PeerContext& context) { return framepeer::WaitForClose(context.descriptor, 10000) ? 0 : 1; });
    RecordingCorvelClient client;
    client.SetConnection(std::move(net));
    client.connection->Close();
    for (const Default& d : Defaults()) {
        SCOPED_TRACE(d.name);
        ClearErrors();
        const MessagePtr message = d.make();
        EXPECT_EQ(message->GenerateEvent(static_cast<KCorvelConnectionClient*>(&client)), d.classNumber * 100);
        const std::vector<int> codes = ErrorCodes();
        ASSERT_GE(codes.size(), 2u);
        EXPECT_EQ(codes.back(), d.classNumber * 100);
        EXPECT_EQ(codes[codes.size() - 2], KNetObjectEthernet::kErrorSend);
    }
    client.SetConnection(nullptr);
}

}
