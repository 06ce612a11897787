// The driver-registration messages: the fourteen classes, and the probe process's exchange with
// a fake configuration service on 225.0.0.37:10000 through a stand-in for its link.

#include "error/KErrorHandler.h"
#include "framework/message/recording_link.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessageCamera2T850Config_driverAlive.h"
#include "message/KMessageCamera2T850Config_registerWithDriver.h"
#include "message/KMessageController2T850Config_acknowledgement.h"
#include "message/KMessageController2T850Config_driverAlive.h"
#include "message/KMessageController2T850Config_registerWithDriver.h"
#include "message/KMessageDriverProxy2T850Config_driverAlive.h"
#include "message/KMessageDriverProxy2T850Config_registerWithDriver.h"
#include "message/KMessageSondrix2T850Config_acknowledgement.h"
#include "message/KMessageSondrix2T850Config_driverAlive.h"
#include "message/KMessageSondrix2T850Config_registerWithDriver.h"
#include "message/KMessageT850Config2Camera_acknowledgement.h"
#include "message/KMessageT850Config2Controller_acknowledgement.h"
#include "message/KMessageT850Config2DriverProxy_acknowledgement.h"
#include "message/KMessageT850Config2Sondrix_acknowledgement.h"
#include "net/KMessageEventHandler.h"
#include "net/KNetObjectEthernetUDP.h"
#include "peers/config_service_peer.h"
#include "socket/KSocket.h"
#include "framework/socket/socket_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

using framepeer::Frame;
using framepeer::PeerProcess;

namespace {

// The link as the probe process builds its configuration side: a non-blocking datagram
// connection to the service's group and an event handler that polls it.
class TestLink : public RecordingLink {
public:
    void OpenConfigConnection(uint16_t localPort = 0)
    {
        config = std::make_unique<KNetObjectEthernetUDP>(256, 256, framepeer::kConfigServiceGroup,
                                                         framepeer::kConfigServicePort, localPort, true, false, 0, 0);
        handler = std::make_unique<KMessageEventHandler<KConnectionToCorvel>>(this, config.get());
    }

    KNetObjectEthernetUDP* GetConfigConnection() override { return config.get(); }

    bool GetProbeIdentity(std::string& serialNumber, std::string& softwareVersion) override
    {
        serialNumber = serial;
        softwareVersion = version;
        return hasProbe;
    }

    void SetPeerAddress(const std::string& address) override { peerAddress = address; }

    int OnDriverAliveReply() override
    {
        ++replies;
        if (replyResult != 0)
            KErrorHandler::GetInstance()->SetRootError(replyResult, "the link's state refused");
        return replyResult;
    }

    uint16_t LocalPort() const { return framepeer::LocalPort(config->GetSocket()->GetDescriptor()); }

    // Reacts to what has arrived until a message was handled (or the deadline passed); the
    // result of the handler's last call.
    int ReactToNext()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const int result = handler->ReactToPendingEvent();
            if (result != KMessageEventHandler<KConnectionToCorvel>::kNothingPending
                || std::chrono::steady_clock::now() > deadline)
                return result;
            pollfd entry {config->GetSocket()->GetDescriptor(), POLLIN, 0};
            poll(&entry, 1, 100);
        }
    }

    std::unique_ptr<KNetObjectEthernetUDP> config;
    std::unique_ptr<KMessageEventHandler<KConnectionToCorvel>> handler;
    bool hasProbe = true;
    std::string serial = "123";
    std::string version = "3.0.40";
    std::string peerAddress;
    int replies = 0;
    int replyResult = 0;
};

struct ClassRow {
    int number;
    const char* name;
    int base;
    bool bare;  // neither body nor behaviour
};

const ClassRow kClasses[] = {
    {305, "KMessageT850Config2Camera_acknowledgement", 152, true},
    {306, "KMessageCamera2T850Config_registerWithDriver", 152, true},
    {308, "KMessageCamera2T850Config_driverAlive", 151, true},
    {310, "KMessageT850Config2Controller_acknowledgement", 152, true},
    {311, "KMessageController2T850Config_registerWithDriver", 152, true},
    {312, "KMessageController2T850Config_acknowledgement", 152, true},
    {313, "KMessageController2T850Config_driverAlive", 151, true},
    {340, "KMessageT850Config2DriverProxy_acknowledgement", 152, true},
    {341, "KMessageDriverProxy2T850Config_registerWithDriver", 152, true},
    {342, "KMessageDriverProxy2T850Config_driverAlive", 151, true},
    {443, "KMessageSondrix2T850Config_registerWithDriver", 153, false},
    {444, "KMessageSondrix2T850Config_acknowledgement", 152, false},
    {445, "KMessageSondrix2T850Config_driverAlive", 151, false},
    {446, "KMessageT850Config2Sondrix_acknowledgement", 152, false},
};

std::unique_ptr<KMessage> Create(int number)
{
    return std::unique_ptr<KMessage>(dynamic_cast<KMessage*>(KAnyObject::CreateInstance(number)));
}

const char kEscapedDocument[] =
    "<Probe>\r\n<SerialNumber>A&amp;B&lt;1&gt;</SerialNumber>\r\n"
    "<SoftwareVersion>&lt;/SoftwareVersion&gt;</SoftwareVersion>\r\n</Probe>\r\n";

}

TEST(DriverRegistration, ClassesAreRegisteredAndBare)
{
    TestLink link;
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<KMessage> message = Create(row.number);
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message->GetClassName(), row.name);
        EXPECT_EQ(message->GetClassID(), row.number);
        EXPECT_EQ(KAnyObject::GetClassInfo(row.number)->base->classNumber, row.base);
        EXPECT_EQ(KAnyObject::IsKindOf(row.number, 150), 1);
        EXPECT_EQ(message->GetReplyToNumber(), 0);
        EXPECT_EQ(message->BodyLength(), row.number == 443 ? 2 : 0);
        // Nothing but the probe process's acknowledgement reacts on the link.
        if (row.number != 446) {
            EXPECT_EQ(message->ReactToEvent(&link), 15036);
        }
        if (row.bare) {
            EXPECT_EQ(message->GenerateEvent(static_cast<KConnectionToCorvel*>(&link)), 15037);
        }
    }
    EXPECT_EQ(KAnyObject::IsKindOf(443, 153), 1);
    EXPECT_EQ(KMessageSondrix2T850Config_driverAlive(7).GetReplyToNumber(), 7);
    EXPECT_EQ(link.replies, 0);
}

TEST(DriverRegistration, RegistrationDocument)
{
    EXPECT_EQ(KMessageSondrix2T850Config_registerWithDriver::BuildDocument("123", "3.0.40"),
              "<Probe>\r\n<SerialNumber>123</SerialNumber>\r\n<SoftwareVersion>3.0.40</SoftwareVersion>\r\n</Probe>\r\n");
    // Values are element text: markup in them is escaped, an empty one is an empty element.
    EXPECT_EQ(KMessageSondrix2T850Config_registerWithDriver::BuildDocument("A&B<1>", "</SoftwareVersion>"),
              kEscapedDocument);
    EXPECT_EQ(KMessageSondrix2T850Config_registerWithDriver::BuildDocument("", ""),
              "<Probe>\r\n<SerialNumber/>\r\n<SoftwareVersion/>\r\n</Probe>\r\n");
}

TEST(DriverRegistration, SendingWithoutAWorkingConnectionFails)
{
    TestLink link;
    KMessageSondrix2T850Config_driverAlive alive;
    KMessageSondrix2T850Config_acknowledgement acknowledgement;
    KMessageSondrix2T850Config_registerWithDriver registration;
    KMessageT850Config2Sondrix_acknowledgement answer(2);

    // No connection: each message's own code is the root.
    EXPECT_EQ(alive.GenerateEvent(&link), 44500);
    EXPECT_EQ(TreeCodes(), std::vector<int> {44500});
    EXPECT_EQ(acknowledgement.GenerateEvent(&link), 44400);
    EXPECT_EQ(TreeCodes(), std::vector<int> {44400});
    EXPECT_EQ(registration.GenerateEvent(&link), 44302);
    EXPECT_EQ(TreeCodes(), std::vector<int> {44302});
    EXPECT_EQ(answer.ReactToEvent(&link), 44601);
    EXPECT_EQ(TreeCodes(), std::vector<int> {44601});

    // A connection whose socket did not open (its port is taken): the code stands above the
    // transport's entries.
    KNetObjectEthernetUDP holder(256, 256, "127.0.0.1", 9, 0, true, false, 0, 0);
    ASSERT_TRUE(holder.IsOpen()) << ErrorTreeText();
    link.OpenConfigConnection(framepeer::LocalPort(holder.GetSocket()->GetDescriptor()));
    ASSERT_FALSE(link.config->IsOpen());
    EXPECT_EQ(alive.GenerateEvent(&link), 44500);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2301, 2103, 44500}));
    EXPECT_EQ(acknowledgement.GenerateEvent(&link), 44400);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2301, 2103, 44400}));
    EXPECT_EQ(registration.GenerateEvent(&link), 44302);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2301, 2103, 44302}));

    // A link without a probe record registers nothing.
    link.hasProbe = false;
    registration.GetString() = "before";
    EXPECT_EQ(registration.GenerateEvent(&link), 44302);
    EXPECT_EQ(TreeCodes(), std::vector<int> {44302});
    EXPECT_EQ(registration.GetString(), "before");

    // A failed query is not outstanding: no answer to it is taken.
    EXPECT_FALSE(link.TakeDriverAliveReply(alive.GetMessageNumber()));
}

TEST(DriverRegistration, OnlyAnAnswerToAnOutstandingQueryNamesTheDriver)
{
    TestLink link;
    link.OpenConfigConnection();
    ASSERT_TRUE(link.config->IsOpen()) << ErrorTreeText();
    PeerProcess service(-1, framepeer::RunConfigService);
    char tag = 0;
    std::string report;
    ASSERT_TRUE(service.ReadTaggedReport(tag, report));
    ASSERT_EQ(tag, 'K');

    // Anyone may send to the link's port. This one comes before any query, with the number
    // the first query is going to have.
    const int forger = framepeer::OpenUdp(0);
    ASSERT_GE(forger, 0);
    ASSERT_TRUE(framepeer::SendDatagram(forger, link.LocalPort(), Frame(446, 9, 2, "")));
    EXPECT_EQ(link.ReactToNext(), 0) << ErrorTreeText();
    EXPECT_EQ(link.replies, 0);
    EXPECT_EQ(link.peerAddress, "");

    // The service's answer to a query names the driver's host.
    KMessageSondrix2T850Config_driverAlive alive;
    ASSERT_EQ(alive.GenerateEvent(&link), 0);
    ASSERT_EQ(alive.GetMessageNumber(), 2);
    ASSERT_TRUE(service.ReadTaggedReport(tag, report));
    EXPECT_EQ(tag, 'A');
    EXPECT_EQ(report, framepeer::U16(2));
    EXPECT_EQ(link.ReactToNext(), 0) << ErrorTreeText();
    EXPECT_EQ(link.replies, 1);
    EXPECT_EQ(link.peerAddress, "192.0.2.1");

    // The round is answered: the same answer once more, and a forged one, change nothing.
    for (uint16_t replyTo : {2, 3}) {
        link.peerAddress.clear();
        ASSERT_TRUE(framepeer::SendDatagram(forger, link.LocalPort(), Frame(446, 10, replyTo, "")));
        EXPECT_EQ(link.ReactToNext(), 0) << ErrorTreeText();
        EXPECT_EQ(link.replies, 1);
        EXPECT_EQ(link.peerAddress, "");
    }

    // The registration carries the document of the link's probe record, whatever the message
    // held before.
    KMessageSondrix2T850Config_registerWithDriver registration;
    registration.GetString() = "stale text";
    link.serial = "A&B<1>";
    link.version = "</SoftwareVersion>";
    ASSERT_EQ(registration.GenerateEvent(&link), 0);
    EXPECT_EQ(registration.GetString(), kEscapedDocument);
    ASSERT_TRUE(service.ReadTaggedReport(tag, report));
    EXPECT_EQ(tag, 'R');
    EXPECT_EQ(report, kEscapedDocument);

    // When the link's own handling of the answer fails, the peer address is set all the same
    // and the acknowledgement's code stands above the link's entries.
    link.replyResult = 42419;
    KMessageSondrix2T850Config_driverAlive again;
    ASSERT_EQ(again.GenerateEvent(&link), 0);
    ASSERT_TRUE(service.ReadTaggedReport(tag, report));
    EXPECT_EQ(report, framepeer::U16(again.GetMessageNumber()));
    EXPECT_EQ(link.ReactToNext(), 17004);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {42419, 44601, 17004}));
    EXPECT_EQ(link.replies, 2);
    EXPECT_EQ(link.peerAddress, "192.0.2.1");

    close(forger);
    EXPECT_EQ(service.Finish(), 0);
}

TEST(DriverRegistration, EveryQueryOfARoundCountsUntilOneIsAnswered)
{
    TestLink link;
    for (uint16_t number = 2; number < 12; ++number)
        link.NoteDriverAliveSent(number);
    // The newest eight are outstanding.
    EXPECT_FALSE(link.TakeDriverAliveReply(3));
    EXPECT_FALSE(link.TakeDriverAliveReply(0));
    EXPECT_TRUE(link.TakeDriverAliveReply(4));
    EXPECT_FALSE(link.TakeDriverAliveReply(11));
}
