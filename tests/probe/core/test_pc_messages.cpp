// The messages between the application PC and the probe process: classes, bodies byte for byte
// and every truncation, the reactions on the link (a recording stand-in), what the probe
// process refuses of the PC, the documents both ways, and the reports and answers as a fake PC
// in another process receives them over TCP.

#include "error/KErrorHandler.h"
#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"
#include "framework/message/recording_link.h"
#include "framework/net/net_peer_support.h"
#include "peers/frame_peer.h"
#include "probe/core/KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed.h"
#include "probe/core/KMessageApplicationPC2Sondrix_dumpLog.h"
#include "probe/core/KMessageApplicationPC2Sondrix_getLifetick.h"
#include "probe/core/KMessageApplicationPC2Sondrix_lifetick.h"
#include "probe/core/KMessageApplicationPC2Sondrix_replyToRequestConnection.h"
#include "probe/core/KMessageApplicationPC2Sondrix_setBeeper.h"
#include "probe/core/KMessageApplicationPC2Sondrix_setFeedbackLed.h"
#include "probe/core/KMessageApplicationPC2Sondrix_setSettings.h"
#include "probe/core/KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed.h"
#include "probe/core/KMessageSondrix2ApplicationPC_buttonEvent.h"
#include "probe/core/KMessageSondrix2ApplicationPC_error.h"
#include "probe/core/KMessageSondrix2ApplicationPC_getLifetick.h"
#include "probe/core/KMessageSondrix2ApplicationPC_lifetick.h"
#include "probe/core/KMessageSondrix2ApplicationPC_newTipNumber.h"
#include "probe/core/KMessageSondrix2ApplicationPC_probeAlarm.h"
#include "probe/core/KMessageSondrix2ApplicationPC_probeConnected.h"
#include "probe/core/KMessageSondrix2ApplicationPC_probeDisconnected.h"
#include "probe/core/KMessageSondrix2ApplicationPC_requestConnection.h"
#include "probe/core/KMessageSondrix2ApplicationPC_temperatureEvent.h"
#include "probe/core/KSystemInfoProbe.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using framepeer::PeerContext;
using Calls = std::vector<std::string>;

namespace {

// Compared byte for byte with what a 454 message built from (1, 1) encodes, so the CRLF line ends
// count here, although the reader of the reply takes documents without them as well.
const std::string kAccepted =
    "<Probe>\r\n<SerialNumberOk>1</SerialNumberOk>\r\n<ProtocolOk>1</ProtocolOk>\r\n</Probe>\r\n";
// The message carries this text unread: what is encoded is the string as given, so only its bytes
// matter to the tests.
const std::string kAlarm = "<Alarm><ProbeSerialNumber>NMB-2001</ProbeSerialNumber><Condition>I2C</Condition></Alarm>";
// The literal is cut after each \xA7 because a hex escape swallows the hex digits that follow:
// "\xA7A" would be read as one escape too large for a char. The string is code and text in turn,
// the root error first, separated by the byte A7.
const std::string kErrorString = std::string("4020\xA7" "A\xA7" "42706\xA7" "B");
// Two elements side by side without a root element around them, unlike the reply and the
// probeConnected document.
const std::string kRequest = "<SerialNumber>NMB-2001</SerialNumber>\r\n<ProtocolVersion>1</ProtocolVersion>\r\n";

// The record behind kProbeConnected. The empty address is there to make the document show the
// short form <IPAddress/>; a record left as constructed has the text Undefined in that place.
KSystemInfoProbe Probe()
{
    KSystemInfoProbe probe;
    probe.SetSoftwareVersion("3.0.40");
    probe.SetSoftwareBuildDate("Oct 22 2008");
    probe.SetIPAddress("");
    probe.SetProbeType(0);
    probe.SetPortNumber(0);
    probe.SetSerialNumber("NMB-2001");
    probe.SetProbeSoftwareVersion("2.9");
    probe.SetTipNumber(127);
    probe.SetNumberOfMarkers(9);
    probe.SetMarkerOffset(3);
    return probe;
}

// ProtocolVersion is no field of the record but the second argument of BuildDocument. Of the two
// version texts, SetSoftwareVersion ends up in SondrixSoftwareVersion and SetProbeSoftwareVersion
// in ProbeSoftwareVersion, so swapping them shows here (3.0.40 against 2.9).
const std::string kProbeConnected =
    "<Probe>\r\n"
    "<ProtocolVersion>1</ProtocolVersion>\r\n"
    "<SoftwareBuildDate>Oct 22 2008</SoftwareBuildDate>\r\n"
    "<IPAddress/>\r\n"
    "<ProbeType>0</ProbeType>\r\n"
    "<PortNumber>0</PortNumber>\r\n"
    "<SerialNumber>NMB-2001</SerialNumber>\r\n"
    "<ProbeSoftwareVersion>2.9</ProbeSoftwareVersion>\r\n"
    "<SondrixSoftwareVersion>3.0.40</SondrixSoftwareVersion>\r\n"
    "<TipNumber>127</TipNumber>\r\n"
    "<NumberOfMarkers>9</NumberOfMarkers>\r\n"
    "<MarkerOffset>3</MarkerOffset>\r\n"
    "</Probe>\r\n";

// Low byte first, independent of the machine's own byte order. The value goes through uint32_t so
// that the shifts work on an unsigned number: -1 gives FF FF FF FF, and 300 (0x12C) gives 2C 01 00
// 00.
Bytes I32(int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// One message class with a golden body: how a sender builds it, the bytes, and (for the PC's
// commands) the call its reaction makes on the link.
struct Golden {
    const char* name;
    int classNumber;
    // The class number of the direct base, as the class registry has it.
    int base;
    // A builder and not a message, so that each use gets a fresh one and no test sees what another
    // did to it.
    std::function<MessagePtr()> sent;
    // What follows the frame's header of eight bytes, which is not part of it.
    Bytes body;
    // Being empty also marks the direction: the tests of the reactions skip such a row, and the
    // registration test expects it to refuse ReactToEvent instead of GenerateEvent.
    Calls reaction;  // empty for the probe process's own messages
};

// The table is built at the first call and then shared by the tests, hence const. A class may have
// several rows (436, 439 and 442 have two each), so a search by class number must go on after the
// first match.
const std::vector<Golden>& Goldens()
{
    // Numbers are written low byte first: the temperature -12 is 0xFFF4 in 16 bits and so F4 FF.
    // The beeper with two steps takes 4 bytes of duration, 2 of count and 8 for each step, 22
    // together. The value 2 of the first row stays 2 in the body and becomes 1 only in the
    // reaction's call.
    static const std::vector<Golden> goldens = {
        {"activate three-coloured LED, 2 counts as on", 436, 155,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed(2, 0)); },
         {0x02, 0x00}, {"ActivateThreeColouredFeedbackLed(1)"}},
        {"deactivate three-coloured LED", 436, 155,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed(0, 0)); },
         {0x00, 0x00}, {"ActivateThreeColouredFeedbackLed(0)"}},
        {"three-coloured LED colour", 437, 150,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed(65535, 0)); },
         {0xFF, 0xFF}, {"SetThreeColouredFeedbackLed(65535)"}},
        {"feedback LED", 438, 150,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setFeedbackLed(1, -1, 200, 300, 0)); },
         Concat({I32(1), I32(-1), I32(200), I32(300)}), {"SetFeedbackLed(1,-1,200,300)"}},
        {"beeper, two steps", 439, 150,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setBeeper(1000, {{7, 100}, {0, 100}}, 0)); },
         Concat({I32(1000), {0x02, 0x00}, I32(7), I32(100), I32(0), I32(100)}), {"SetBeeper(1000,[7,100],[0,100])"}},
        {"beeper, one step", 439, 150,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setBeeper(-1, {{0, 0}}, 0)); },
         Concat({I32(-1), {0x01, 0x00}, I32(0), I32(0)}), {"SetBeeper(-1,[0,0])"}},
        {"settings", 440, 150,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setSettings(1, 2, 3, 4, 5, 6, 7, 0)); },
         Concat({I32(1), I32(2), I32(3), I32(4), I32(5), I32(6), I32(7)}), {"SetSettings(1,2,3,4,5,6,7)"}},
        {"dump log", 442, 153, [] { return MessagePtr(new KMessageApplicationPC2Sondrix_dumpLog("/tmp/", 0)); },
         Text("/tmp/"), {"DumpLog(/tmp/)"}},
        {"dump log, empty directory", 442, 153,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_dumpLog("", 0)); }, Text(""), {"DumpLog()"}},
        {"PC's lifetick", 450, 151, [] { return MessagePtr(new KMessageApplicationPC2Sondrix_lifetick(0)); }, {},
         {"SetLifetickRequestPending(0)"}},
        {"reply to the connection request", 454, 153,
         [] { return MessagePtr(new KMessageApplicationPC2Sondrix_replyToRequestConnection(1, 1, 0)); },
         Text(kAccepted), {"HandleReplyToRequestConnection(1,1)"}},
        {"error", 429, 153, [] { return MessagePtr(new KMessageSondrix2ApplicationPC_error(kErrorString, 0)); },
         Text(kErrorString), {}},
        {"probe alarm", 430, 153, [] { return MessagePtr(new KMessageSondrix2ApplicationPC_probeAlarm(kAlarm, 0)); },
         Text(kAlarm), {}},
        {"temperature event", 431, 150,
         [] { return MessagePtr(new KMessageSondrix2ApplicationPC_temperatureEvent(1, -12, 0)); },
         {0x01, 0x00, 0xF4, 0xFF}, {}},
        {"button event", 432, 150, [] { return MessagePtr(new KMessageSondrix2ApplicationPC_buttonEvent(2, 3, 0)); },
         {0x02, 0x00, 0x03, 0x00}, {}},
        {"new tip number", 433, 155, [] { return MessagePtr(new KMessageSondrix2ApplicationPC_newTipNumber(126, 0)); },
         {0x7E, 0x00}, {}},
        {"probe disconnected", 434, 151,
         [] { return MessagePtr(new KMessageSondrix2ApplicationPC_probeDisconnected(0)); }, {}, {}},
        {"probe connected", 435, 153,
         [] { return MessagePtr(new KMessageSondrix2ApplicationPC_probeConnected(Probe(), 1, 0)); },
         Text(kProbeConnected), {}},
        {"probe process's lifetick", 448, 151, [] { return MessagePtr(new KMessageSondrix2ApplicationPC_lifetick(0)); },
         {}, {}},
        {"lifetick request", 449, 151, [] { return MessagePtr(new KMessageSondrix2ApplicationPC_getLifetick(0)); }, {},
         {}},
        {"connection request", 455, 153,
         [] { return MessagePtr(new KMessageSondrix2ApplicationPC_requestConnection(1, "NMB-2001", 0)); },
         Text(kRequest), {}},
    };
    return goldens;
}

// The received body decoded into a message made from the class number, as the transport does.
MessagePtr Received(int classNumber, const Bytes& body)
{
    MessagePtr message = Created(classNumber);
    std::size_t consumed = 0;
    // An ASSERT cannot stand in a function that returns a value, so a failed decode is only
    // recorded here and the caller goes on with the message as it is.
    EXPECT_EQ(Decode(*message, body, consumed), 0) << classNumber;
    // Catches a decoder that returns 0 but leaves bytes of the body unread.
    EXPECT_EQ(consumed, body.size()) << classNumber;
    return message;
}

}

TEST(PcMessages, ClassesAreRegisteredOnTheirBases)
{
    RecordingLink link;
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.name);
        const MessagePtr message = Created(g.classNumber);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetClassID(), g.classNumber);
        EXPECT_EQ(KAnyObject::GetClassInfo(g.classNumber)->base->classNumber, g.base);
        EXPECT_EQ(message->GetReplyToNumber(), 0);
        // Each direction has one side: the PC's commands are never sent by the probe process,
        // its own messages never received.
        if (g.reaction.empty()) {
            // A message of the probe process's own refuses to be received with 15036, and a
            // command of the PC's refuses to be sent with 15037. Both are refused before the link
            // is used, which the last check of this test confirms for the whole table.
            EXPECT_EQ(message->ReactToEvent(&link), 15036);
        } else {
            EXPECT_EQ(message->GenerateEvent(static_cast<KConnectionToCorvel*>(&link)), 15037);
        }
    }
    // The PC's lifetick request answers on the link's connection (below).
    EXPECT_EQ(KAnyObject::GetClassInfo(447)->base->classNumber, 151);
    EXPECT_STREQ(Created(447)->GetClassName(), "KMessageApplicationPC2Sondrix_getLifetick");
    // The cast gives the null a type, so the call is the one for a KTimingBoard as receiver; that
    // one is answered with 15008, not with the 15036 of a link that gets a message of the wrong
    // direction.
    EXPECT_EQ(Created(447)->ReactToEvent(static_cast<KTimingBoard*>(nullptr)), 15008);
    EXPECT_STREQ(Created(454)->GetClassName(), "KMessageApplicationPC2Sondrix_replyToRequestConnection");
    EXPECT_STREQ(Created(455)->GetClassName(), "KMessageSondrix2ApplicationPC_requestConnection");
    // Holds for the loop above too: creating a message and refusing it must leave no call behind.
    EXPECT_TRUE(link.calls.empty());
}

TEST(PcMessages, EncodeGivesExactlyTheWireBytes)
{
    for (const Golden& g : Goldens()) {
        const MessagePtr message = g.sent();
        // Asked before anything is encoded, so that the length a message announces is checked
        // apart from the bytes it then writes.
        EXPECT_EQ(message->BodyLength(), g.body.size()) << g.name;
        // Starts at a value that is not success, so an Encode that leaves it alone does not pass
        // as 0.
        int result = -1;
        EXPECT_EQ(Encode(*message, result), g.body) << g.name;
        EXPECT_EQ(result, 0) << g.name;
    }
}

TEST(PcMessages, DecodeReadsExactlyTheBodyAndEveryTruncationIsRefused)
{
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.name);
        const MessagePtr message = Received(g.classNumber, g.body);
        int result = -1;
        // Encoding the received message again shows that each field was kept: a value read but
        // dropped would give other bytes, though the decode returned 0.
        EXPECT_EQ(Encode(*message, result), g.body) << "encoded again";

        // The helper gets a function that makes the message, so it can start from a new one for
        // each trial. It returns the places where the bounds of the body were not kept; an empty
        // list is therefore the good result, and 15066 is the refusal expected.
        EXPECT_EQ(BodyBoundsNotKept([&g] { return Created(g.classNumber); }, g.body, 15066, {15066}),
                  std::vector<std::size_t> {});
    }
}

TEST(PcMessages, BeeperCountIsCheckedBeforeTheSteps)
{
    // 1000 steps announced, two present: refused before the list is touched.
    const Bytes forged = Concat({I32(500), {0xE8, 0x03}, I32(7), I32(100), I32(0), I32(100)});
    // Values of its own, 9 and one step, show whether a refused decode has touched the message.
    // The forged duration of 500 is complete and readable, yet it must not replace the 9: the
    // count is checked before anything is stored. The announced 1000 steps would need 8000 bytes,
    // and 16 are there.
    KMessageApplicationPC2Sondrix_setBeeper beeper(9, {{1, 2}}, 0);
    std::size_t consumed = 0;
    EXPECT_EQ(Decode(beeper, forged, consumed), 15066);
    EXPECT_EQ(beeper.GetDuration(), 9);
    ASSERT_EQ(beeper.GetSteps().size(), 1u);

    // A message decoded again holds the steps received, not those it had.
    const Bytes two = Concat({I32(1000), {0x02, 0x00}, I32(7), I32(100), I32(0), I32(100)});
    EXPECT_EQ(Decode(beeper, two, consumed), 0);
    // A decoder that appended to the old list would give 3 steps here. The ASSERT also guards the
    // indexing in the next lines.
    ASSERT_EQ(beeper.GetSteps().size(), 2u);
    EXPECT_EQ(beeper.GetSteps()[0].frequency, 7);
    EXPECT_EQ(beeper.GetSteps()[1].duration, 100);
}

TEST(PcMessages, ReactionsCallTheLinkWithTheReceivedValues)
{
    for (const Golden& g : Goldens()) {
        if (g.reaction.empty())
            continue;
        SCOPED_TRACE(g.name);
        RecordingLink link;
        ClearErrors();
        // The message comes from the bytes and not from g.sent(), so the values the link gets have
        // gone through the decoder.
        EXPECT_EQ(Received(g.classNumber, g.body)->ReactToEvent(&link), 0);
        EXPECT_EQ(link.calls, g.reaction);
    }
}

TEST(PcMessages, AFailureOfTheLinkIsToppedWithTheReactionsCode)
{
    struct Case {
        int classNumber;
        int code;
    };
    // The code a reaction puts on top is its class number times 100, but one more than that for
    // 442 and 454.
    const Case cases[] = {{436, 43600}, {437, 43700}, {438, 43800}, {439, 43900},
                          {440, 44000}, {442, 44201}, {454, 45401}};
    for (const Case& c : cases) {
        // Goes through the whole table instead of stopping at the first match, so that both rows
        // of 436, 439 and 442 are run.
        for (const Golden& g : Goldens()) {
            if (g.classNumber != c.classNumber)
                continue;
            SCOPED_TRACE(g.name);
            RecordingLink link;
            // Makes the link's calls fail with this code, which no reaction uses itself, so it can
            // be told apart in the error tree.
            link.result = 4711;
            EXPECT_EQ(Received(g.classNumber, g.body)->ReactToEvent(&link), c.code);
            // The reaction adds its code and keeps the cause: for 436 the tree reads 4711, then
            // 43600. Setting a new root error instead would lose the 4711.
            EXPECT_EQ(ErrorCodes(), (std::vector<int> {4711, c.code}));
            // The call was made with the right values, so the failure is the link's and not a
            // refusal before it.
            EXPECT_EQ(link.calls, g.reaction);
        }
    }

    // The PC's lifetick cannot fail.
    RecordingLink link;
    link.result = 4711;
    ClearErrors();
    EXPECT_EQ(KMessageApplicationPC2Sondrix_lifetick().ReactToEvent(&link), 0);
    // A tree without a failure reads as the single code 0, not as an empty list.
    EXPECT_EQ(ErrorCodes(), std::vector<int> {0});
}

TEST(PcMessages, CommandsNoProbeCanCarryOutAreRefused)
{
    struct Case {
        const char* name;
        std::function<MessagePtr()> command;
        int code;
    };
    // A LED is 0 or 1 and a volume 0 to 2. LED 65536 is there because its low 16 bits are 0, a LED
    // that exists: the check has to look at the full 32 bits before the number is narrowed.
    const Case cases[] = {
        {"LED -1", [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setFeedbackLed(-1, 100, 10, 10, 0)); }, 43800},
        {"LED 2", [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setFeedbackLed(2, 100, 10, 10, 0)); }, 43800},
        {"LED 65536", [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setFeedbackLed(65536, 0, 0, 0, 0)); }, 43800},
        {"no beep steps", [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setBeeper(5000, {}, 0)); }, 43900},
        {"volume -1", [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setSettings(-1, 2, 3, 4, 5, 6, 7, 0)); }, 44000},
        {"volume 3", [] { return MessagePtr(new KMessageApplicationPC2Sondrix_setSettings(3, 2, 3, 4, 5, 6, 7, 0)); }, 44000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingLink link;
        const MessagePtr sent = c.command();
        int result = -1;
        // The sender's side does not check the values: such a command is encoded like any other,
        // and the refusal is up to the reaction that receives it.
        const Bytes body = Encode(*sent, result);
        EXPECT_EQ(Received(sent->GetClassID(), body)->ReactToEvent(&link), c.code);
        // The same code as for a failure of the link, but alone in the tree: here nothing failed
        // below the reaction, and the link was not called.
        EXPECT_EQ(ErrorCodes(), std::vector<int> {c.code});
        EXPECT_TRUE(link.calls.empty());
    }

    // The body of a sequence without steps is the six bytes of duration and count.
    EXPECT_EQ(KMessageApplicationPC2Sondrix_setBeeper(5000, {}, 0).BodyLength(), 6);
    // The edges of what is carried out.
    RecordingLink link;
    // Volume 0 and volume 2 are the ends of the range. Of the two LEDs only 0 is tried here, since
    // LED 1 has its row in Goldens.
    EXPECT_EQ(KMessageApplicationPC2Sondrix_setSettings(0, 0, 0, 0, 0, 1, 2, 0).ReactToEvent(&link), 0);
    EXPECT_EQ(KMessageApplicationPC2Sondrix_setSettings(2, 0, 0, 0, 0, 1, 2, 0).ReactToEvent(&link), 0);
    EXPECT_EQ(KMessageApplicationPC2Sondrix_setFeedbackLed(0, 0, 0, 0, 0).ReactToEvent(&link), 0);
    EXPECT_EQ(link.calls.size(), 3u);
}

TEST(PcMessages, TheReplyDocumentIsReadLeniently)
{
    const auto probe = [](const std::string& serial, const std::string& protocol) {
        return "<Probe><SerialNumberOk>" + serial + "</SerialNumberOk><ProtocolOk>" + protocol + "</ProtocolOk></Probe>";
    };
    struct Case {
        const char* name;
        std::string document;
        uint16_t serialNumberOk;
        uint16_t protocolOk;
    };
    // Numbers are read from the leading digits, after blanks and a sign, and cut to 16 bits: 65537
    // (0x10001) becomes 1, -1 becomes 65535, "7.5" becomes 7, and a text without digits 0. The
    // elements are looked for directly below a root named Probe, and ProtocolOk only after
    // SerialNumberOk, so the reversed order gives 1 and 0.
    const Case cases[] = {
        {"as the PC writes it", kAccepted, 1, 1},
        {"protocol refused", probe("1", "0"), 1, 0},
        {"blanks before the digits", probe("   1", "\t1"), 1, 1},
        {"a plus sign", probe("+1", "+0"), 1, 0},
        {"no leading digits", probe("x1", "yes"), 0, 0},
        {"digits then text", probe("1abc", "7.5"), 1, 7},
        {"low 16 bits", probe("65537", "-1"), 1, 65535},
        {"empty texts", probe("", ""), 0, 0},
        {"another root", "<Answer><SerialNumberOk>1</SerialNumberOk><ProtocolOk>1</ProtocolOk></Answer>", 0, 0},
        {"no ProtocolOk", "<Probe><SerialNumberOk>1</SerialNumberOk></Probe>", 1, 0},
        {"ProtocolOk before SerialNumberOk", "<Probe><ProtocolOk>1</ProtocolOk><SerialNumberOk>1</SerialNumberOk></Probe>",
         1, 0},
        {"answers one level down", "<Probe><X><SerialNumberOk>1</SerialNumberOk><ProtocolOk>1</ProtocolOk></X></Probe>",
         0, 0},
        {"other elements around", "<Probe><A/><SerialNumberOk>1</SerialNumberOk><B>0</B><ProtocolOk>1</ProtocolOk></Probe>",
         1, 1},
        {"a declaration and attributes", "<?xml version=\"1.0\"?><Probe v=\"2\"><SerialNumberOk a=\"0\">1</SerialNumberOk>"
                                         "<ProtocolOk>1</ProtocolOk></Probe>",
         1, 1},
        // A document type may declare entities; they are never expanded.
        {"an entity of its own", "<!DOCTYPE Probe [<!ENTITY one \"1\">]><Probe><SerialNumberOk>&one;</SerialNumberOk>"
                                 "<ProtocolOk>1</ProtocolOk></Probe>",
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 99 is expected by no row, so a value that ParseDocument leaves unset is noticed.
        uint16_t serialNumberOk = 99;
        uint16_t protocolOk = 99;
        // True says that the text is a well-formed document, not that it holds the answers:
        // another root still returns true, with 0 for both.
        ASSERT_TRUE(KMessageApplicationPC2Sondrix_replyToRequestConnection::ParseDocument(c.document, serialNumberOk,
                                                                                         protocolOk));
        EXPECT_EQ(serialNumberOk, c.serialNumberOk);
        EXPECT_EQ(protocolOk, c.protocolOk);

        // The link decides on what was read.
        RecordingLink link;
        KMessageApplicationPC2Sondrix_replyToRequestConnection reply;
        // The text is put straight into the message, without a body to decode.
        reply.GetString() = c.document;
        // Also 0 for a reply that says no: the reaction hands over what it read, and only a
        // failure of the link's would change the result.
        EXPECT_EQ(reply.ReactToEvent(&link), 0);
        EXPECT_EQ(link.calls, Calls {"HandleReplyToRequestConnection(" + std::to_string(c.serialNumberOk) + ","
                                     + std::to_string(c.protocolOk) + ")"});
    }
}

TEST(PcMessages, AReplyThatIsNoDocumentIsRefusedWithoutTheLink)
{
    // In turn: no text, no element, an element left open, two roots, an end tag that does not fit,
    // and a zero byte inside. The last needs its length given, 7 + 1 + 8 = 16, since a string made
    // from the bare literal would end at the zero byte and repeat the third case.
    for (const std::string& text : {std::string(), std::string("1 1"), std::string("<Probe>"),
                                   std::string("<Probe/><Probe/>"), std::string("<Probe><SerialNumberOk>1</Probe>"),
                                   std::string("<Probe>\0</Probe>", 16)}) {
        SCOPED_TRACE(text);
        uint16_t serialNumberOk = 99;
        uint16_t protocolOk = 99;
        EXPECT_FALSE(KMessageApplicationPC2Sondrix_replyToRequestConnection::ParseDocument(text, serialNumberOk,
                                                                                          protocolOk));
        RecordingLink link;
        KMessageApplicationPC2Sondrix_replyToRequestConnection reply;
        reply.GetString() = text;
        EXPECT_EQ(reply.ReactToEvent(&link), 45401);
        // One code only, as the reaction stops at the document and the link adds nothing.
        EXPECT_EQ(ErrorCodes(), std::vector<int> {45401});
        EXPECT_TRUE(link.calls.empty());
    }
}

TEST(PcMessages, DocumentsOfTheProbeProcess)
{
    EXPECT_EQ(KMessageSondrix2ApplicationPC_requestConnection::BuildDocument(1, "NMB-2001"), kRequest);
    // The serial number is escaped, and the version is written as an unsigned 16-bit number: 65535
    // must not come out as -1.
    EXPECT_EQ(KMessageSondrix2ApplicationPC_requestConnection::BuildDocument(65535, "A&B<"),
              "<SerialNumber>A&amp;B&lt;</SerialNumber>\r\n<ProtocolVersion>65535</ProtocolVersion>\r\n");
    // An empty serial number gives the short form of the element, not a missing one.
    EXPECT_EQ(KMessageSondrix2ApplicationPC_requestConnection::BuildDocument(0, ""),
              "<SerialNumber/>\r\n<ProtocolVersion>0</ProtocolVersion>\r\n");

    EXPECT_EQ(KMessageSondrix2ApplicationPC_probeConnected::BuildDocument(Probe(), 1), kProbeConnected);
    // A record as it stands before the first identification, sent while the link was already
    // connected (protocol version 0).
    EXPECT_EQ(KMessageSondrix2ApplicationPC_probeConnected::BuildDocument(KSystemInfoProbe(), 0),
              "<Probe>\r\n<ProtocolVersion>0</ProtocolVersion>\r\n<SoftwareBuildDate>Undefined</SoftwareBuildDate>\r\n"
              "<IPAddress>Undefined</IPAddress>\r\n<ProbeType>2</ProbeType>\r\n<PortNumber>65535</PortNumber>\r\n"
              "<SerialNumber>Undefined</SerialNumber>\r\n<ProbeSoftwareVersion>Undefined</ProbeSoftwareVersion>\r\n"
              "<SondrixSoftwareVersion>Undefined</SondrixSoftwareVersion>\r\n<TipNumber>127</TipNumber>\r\n"
              "<NumberOfMarkers>0</NumberOfMarkers>\r\n<MarkerOffset>0</MarkerOffset>\r\n</Probe>\r\n");
    EXPECT_NE(KMessageSondrix2ApplicationPC_probeConnected::BuildDocument(Probe(), 65535)
                  .find("<ProtocolVersion>65535</ProtocolVersion>"),
              std::string::npos);

    // The error report carries the tree as its error string.
    KErrorHandler::GetInstance()->SetRootError(4020, "A");
    // SetRootError begins the tree and SetError adds to it, so the order of the two calls is the
    // order of the codes in the string.
    KErrorHandler::GetInstance()->SetError(42706, "B");
    KMessageSondrix2ApplicationPC_error error(KErrorHandler::GetInstance()->GetErrorString(), 0);
    EXPECT_EQ(error.GetString(), kErrorString);
}

TEST(PcMessages, WithoutACommandConnectionNothingIsSent)
{
    RecordingLink link;
    // Each message is paired with the code its sending fails with: the class number times 100, but
    // one more for 449 and 455. The function called on the spot allows the list to be filled step
    // by step and still be const.
    const std::vector<std::pair<int, MessagePtr>> reports = [] {
        std::vector<std::pair<int, MessagePtr>> r;
        r.emplace_back(42900, MessagePtr(new KMessageSondrix2ApplicationPC_error("x", 0)));
        r.emplace_back(43000, MessagePtr(new KMessageSondrix2ApplicationPC_probeAlarm(kAlarm, 0)));
        r.emplace_back(43100, MessagePtr(new KMessageSondrix2ApplicationPC_temperatureEvent(0, 20, 0)));
        r.emplace_back(43200, MessagePtr(new KMessageSondrix2ApplicationPC_buttonEvent(0, 0, 0)));
        r.emplace_back(43300, MessagePtr(new KMessageSondrix2ApplicationPC_newTipNumber(3, 0)));
        r.emplace_back(43400, MessagePtr(new KMessageSondrix2ApplicationPC_probeDisconnected(0)));
        r.emplace_back(43500, MessagePtr(new KMessageSondrix2ApplicationPC_probeConnected(Probe(), 1, 0)));
        r.emplace_back(44800, MessagePtr(new KMessageSondrix2ApplicationPC_lifetick(0)));
        r.emplace_back(44901, MessagePtr(new KMessageSondrix2ApplicationPC_getLifetick(0)));
        r.emplace_back(45501, MessagePtr(new KMessageSondrix2ApplicationPC_requestConnection(1, "NMB-2001", 0)));
        return r;
    }();
    for (const auto& [code, message] : reports) {
        EXPECT_EQ(message->GenerateEvent(static_cast<KConnectionToCorvel*>(&link)), code);
        EXPECT_EQ(ErrorCodes(), std::vector<int> {code});
    }
    // Nor the answer to the PC's lifetick request.
    EXPECT_EQ(KMessageApplicationPC2Sondrix_getLifetick().ReactToEvent(&link), 44701);
    // The reaction to the PC's request sends a message of class 448, whose own failure, 44800,
    // comes first in the tree; 44701 is put on top of it.
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {44800, 44701}));
    // 45501 has no text of its own.
    KMessageSondrix2ApplicationPC_requestConnection(1, "", 0).GenerateEvent(static_cast<KConnectionToCorvel*>(&link));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(0), "Undocumented error code");
}

// --- Across a real connection, with a fake application PC in another process.

namespace {

// The fake PC's side: reads frames and reports each (header and body) to the test.
bool ReadAndReport(PeerContext& context, framepeer::Header& header, std::string& frame)
{
    // A frame that does not come in time is not reported. The peer's body turns the false into a
    // result other than 0, which then fails the test in TearDown.
    if (!framepeer::ReadFrame(context.descriptor, frame, header, 10000))
        return false;
    // The tag tells this report from others a body may send, such as the 'S' of the test without
    // an answer. Reports are read in the order they were sent.
    context.ReportTagged('F', frame);
    return true;
}

// The fake PC runs as a process of its own while the test plays the probe process on a recording
// link. The peer has two ways to tell the test something: its reports, which NextFrame reads, and
// the result of its body, which TearDown expects to be 0. Start has to come before the other
// helpers, since it creates the peer and the connection they use.
class PcPeerTest : public testing::Test {
protected:
    void Start(framepeer::PeerProcess::Body body)
    {
        NetOptions options;
        // Neither reading nor writing may block on this side: the wait for a message is bounded by
        // the code that reacts, not by the socket.
        options.nonBlocking = true;
        options.waitMicroseconds = 0;
        std::unique_ptr<KNetObjectEthernetTCP> connection;
        ConnectToPeer(std::move(body), options, connection, peer);
        // The link owns the connection from here on, until TearDown replaces it with none.
        link.SetCommandConnection(std::move(connection));
    }

    // The next frame the fake PC received: its header and body.
    void NextFrame(framepeer::Header& header, Bytes& body)
    {
        char tag = 0;
        std::string frame;
        ASSERT_TRUE(peer->ReadTaggedReport(tag, frame));
        ASSERT_TRUE(framepeer::ParseHeader(frame, 0, header));
        // The length in the header counts the header too: a button event with its 4 bytes of body
        // has 8 + 4 = 12.
        ASSERT_EQ(header.totalLength, frame.size());
        body.assign(frame.begin() + 8, frame.end());
    }

    // Reacts to what the PC sends until a message was handled or the deadline passed.
    int ReactToNext() { return ReactToNextWithin(*link.commandHandler); }

    void TearDown() override
    {
        // The connection is given up first and the peer waited for afterwards. There may be no
        // peer, if Start did not get as far as making one.
        link.SetCommandConnection(nullptr);
        if (peer) {
            EXPECT_EQ(peer->Finish(), 0);
        }
    }

    RecordingLink link;
    std::unique_ptr<framepeer::PeerProcess> peer;
};

TEST_F(PcPeerTest, ReportsArriveFramedAsTheyAreEncoded)
{
    // 455 is left out because its GenerateEvent waits for an answer, which this peer does not
    // give.
    const std::vector<int> classes = {429, 430, 431, 432, 433, 434, 435, 448, 449};
    // The body runs in the other process, so it gets the count as a copy. It reads one frame for
    // each class listed, which is right as long as each of these classes has exactly one row in
    // Goldens: a further row would send a frame that nobody reads.
    Start([count = classes.size()](PeerContext& context) {
        for (std::size_t i = 0; i < count; ++i) {
            framepeer::Header header;
            std::string frame;
            if (!ReadAndReport(context, header, frame))
                return 1;
        }
        return 0;
    });
    uint16_t lastNumber = 0;
    for (int number : classes) {
        for (const Golden& g : Goldens()) {
            if (g.classNumber != number)
                continue;
            SCOPED_TRACE(g.name);
            const MessagePtr message = g.sent();
            ASSERT_EQ(message->GenerateEvent(static_cast<KConnectionToCorvel*>(&link)), 0);
            framepeer::Header header;
            Bytes body;
            NextFrame(header, body);
            EXPECT_EQ(header.classNumber, number);
            EXPECT_EQ(header.replyTo, 0);
            EXPECT_EQ(header.messageNumber, message->GetMessageNumber());
            // The numbers rise strictly from message to message. Since lastNumber starts at 0, the
            // first one must be above 0 already.
            EXPECT_GT(header.messageNumber, lastNumber);
            lastNumber = header.messageNumber;
            EXPECT_EQ(body, g.body);
        }
    }
}

TEST_F(PcPeerTest, TheConnectionRequestWaitsForItsAnswer)
{
    Start([](PeerContext& context) {
        framepeer::Header header;
        std::string frame;
        if (!ReadAndReport(context, header, frame))
            return 1;
        const std::string accepted =
            "<Probe>\r\n<SerialNumberOk>1</SerialNumberOk>\r\n<ProtocolOk>1</ProtocolOk>\r\n</Probe>\r\n";
        // A command and an answer to some other message come first: both are handled as
        // ordinary messages and the wait goes on.
        std::string led = framepeer::U32(0) + framepeer::U32(500) + framepeer::U32(100) + framepeer::U32(100);
        // All three frames go out in one write, so they may arrive together. The second has the
        // class of the answer and even accepts, but replies to the request's number plus one; only
        // the third carries the number the request is waiting for.
        const std::string out = framepeer::Frame(438, 2, 0, led)
            + framepeer::Frame(454, 3, static_cast<uint16_t>(header.messageNumber + 1),
                               framepeer::WireText("<Probe><SerialNumberOk>1</SerialNumberOk><ProtocolOk>1</ProtocolOk></Probe>"))
            + framepeer::Frame(454, 4, header.messageNumber, framepeer::WireText(accepted));
        return framepeer::WriteAll(context.descriptor, out) ? 0 : 2;
    });
    KMessageSondrix2ApplicationPC_requestConnection request(1, "NMB-2001", 0);
    // The PC answers as soon as it has read the request: a wait that ran out before the answer
    // came would be a stall of the PC's, so the wait is one only a fault sits out.
    request.SetReplyTimeout(60000);
    ClearErrors();
    EXPECT_EQ(request.GenerateEvent(static_cast<KConnectionToCorvel*>(&link)), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {0});
    // The stray reply and the real one both reach the link, which explains the two equal calls. A
    // wait that ended at the first message of class 454 would leave only one.
    EXPECT_EQ(link.calls, (Calls {"SetFeedbackLed(0,500,100,100)", "HandleReplyToRequestConnection(1,1)",
                                  "HandleReplyToRequestConnection(1,1)"}));
    framepeer::Header header;
    Bytes body;
    // Read only now because GenerateEvent both sends the request and waits: the peer's report has
    // been lying ready since before the answer came.
    NextFrame(header, body);
    EXPECT_EQ(header.classNumber, 455);
    EXPECT_EQ(body, Text(kRequest));
}

TEST_F(PcPeerTest, AConnectionRequestWithoutItsAnswerFails)
{
    Start([](PeerContext& context) {
        // Only a lifetick comes, already waiting when the request goes out; then the PC waits
        // for the test to finish.
        if (!framepeer::WriteAll(context.descriptor, framepeer::Frame(450, 2, 0, "")))
            return 1;
        // Tells the test that the lifetick is written, so that it is under way before the request
        // is sent.
        context.ReportTagged('S', "");
        framepeer::Header header;
        std::string frame;
        if (!ReadAndReport(context, header, frame))
            return 2;
        // Staying here keeps the connection open. If the peer ended at once, the request would
        // meet a closed connection and not the end of its waiting time.
        return context.WaitForCommand() == 'q' ? 0 : 3;
    });
    char tag = 0;
    std::string sent;
    ASSERT_TRUE(peer->ReadTaggedReport(tag, sent));
    KMessageSondrix2ApplicationPC_requestConnection request(1, "NMB-2001", 0);
    // Short, as running out is the expected outcome here; the tests that do get an answer allow
    // 60000.
    request.SetReplyTimeout(300);
    EXPECT_EQ(request.GenerateEvent(static_cast<KConnectionToCorvel*>(&link)), 45501);
    // 17003 stands for the wait that ran out, with the request's own code on top. The lifetick
    // handled meanwhile did not count as an answer.
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {17003, 45501}));
    EXPECT_EQ(link.calls, Calls {"SetLifetickRequestPending(0)"});
    peer->Command('q');
}

TEST_F(PcPeerTest, ARefusedConnectionRequestFails)
{
    Start([](PeerContext& context) {
        framepeer::Header header;
        std::string frame;
        if (!ReadAndReport(context, header, frame))
            return 1;
        const std::string refused = "<Probe><SerialNumberOk>1</SerialNumberOk><ProtocolOk>0</ProtocolOk></Probe>";
        return framepeer::WriteAll(context.descriptor,
                                   framepeer::Frame(454, 2, header.messageNumber, framepeer::WireText(refused)))
            ? 0
            : 2;
    });
    // The request fails because the link's call returns this, not because the document says 0: the
    // recording link returns the same result whatever it is given.
    link.result = 42421;
    KMessageSondrix2ApplicationPC_requestConnection request(1, "NMB-2001", 0);
    request.SetReplyTimeout(60000);
    EXPECT_EQ(request.GenerateEvent(static_cast<KConnectionToCorvel*>(&link)), 45501);
    // From the cause upwards: the link, the reaction to the reply, the wait for it, and the
    // request. An answer that was handled but failed gives 17001, where one that never came gives
    // 17003.
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {42421, 45401, 17001, 45501}));
    EXPECT_EQ(link.calls, Calls {"HandleReplyToRequestConnection(1,0)"});
}

TEST_F(PcPeerTest, TheLifetickAnswerCarriesNoReplyToNumber)
{
    Start([](PeerContext& context) {
        if (!framepeer::WriteAll(context.descriptor, framepeer::Frame(447, 9, 0, "")))
            return 1;
        framepeer::Header header;
        std::string frame;
        return ReadAndReport(context, header, frame) ? 0 : 2;
    });
    // Handling the request is also what sends the answer, over the same connection; nothing
    // further has to be called before the frame can be read.
    EXPECT_EQ(ReactToNext(), 0);
    framepeer::Header header;
    Bytes body;
    NextFrame(header, body);
    EXPECT_EQ(header.classNumber, 448);
    // The PC's request had the number 9, but the answer does not refer to it: it goes out as an
    // ordinary message.
    EXPECT_EQ(header.replyTo, 0);
    EXPECT_TRUE(body.empty());
}

TEST_F(PcPeerTest, CommandsFromThePcReachTheLink)
{
    Start([](PeerContext& context) {
        std::string beeper = framepeer::U32(1000) + framepeer::U16(2) + framepeer::U32(7) + framepeer::U32(100)
            + framepeer::U32(0) + framepeer::U32(100);
        std::string settings;
        for (uint32_t v = 1; v <= 7; ++v)
            settings += framepeer::U32(v);
        // Five commands in one write: each call of ReactToNext has to take one frame and leave the
        // rest for the next. Setting the LED is not among them, as it is sent in the test of the
        // connection request.
        const std::string out = framepeer::Frame(436, 2, 0, framepeer::U16(1)) + framepeer::Frame(437, 3, 0, framepeer::U16(0))
            + framepeer::Frame(439, 4, 0, beeper) + framepeer::Frame(440, 5, 0, settings)
            + framepeer::Frame(442, 6, 0, framepeer::WireText("/tmp/"));
        if (!framepeer::WriteAll(context.descriptor, out))
            return 1;
        return context.WaitForCommand() == 'q' ? 0 : 2;
    });
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(ReactToNext(), 0) << i;
    // The calls come in the order of the frames, and the values are those written byte by byte in
    // the other process, without the probe process's own encoder.
    EXPECT_EQ(link.calls, (Calls {"ActivateThreeColouredFeedbackLed(1)", "SetThreeColouredFeedbackLed(0)",
                                  "SetBeeper(1000,[7,100],[0,100])", "SetSettings(1,2,3,4,5,6,7)", "DumpLog(/tmp/)"}));
    peer->Command('q');
}

}
