// The client's messages to the Corvel server: registration and defaults of all 25 classes,
// their bodies byte for byte, the remote-update document, the error table, and what a send
// leaves without a connection (a transport failure: test_corvel_send_failure).

#include "corvel_client_defaults.h"
#include "corvel_message_support.h"
#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"
#include "recording_corvel_client.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace corvelclient;
using namespace corvelpiece;

// The document the launcher's remote update carries, as the archive's XML writer lays it out.
const std::string kLauncherDocument =
    "<RemoteUpdateConfiguration>\r\n"
    "<DeviceId>Dravnet driver</DeviceId>\r\n"
    "<SerialNumber>C0412</SerialNumber>\r\n"
    "<Parameters/>\r\n"
    "</RemoteUpdateConfiguration>\r\n";

// Serves the Start, Sample and Stop output actions, which share the same accessors. The accessors
// return references, so values are assigned through them. Arguments come as A then B, while the
// body carries B before A.
template <class T>
MessagePtr OutputAction(uint16_t value, uint16_t a, uint16_t b, const std::string& text)
{
    auto* m = new T;
    m->GetValue() = value;
    m->GetMemberA() = a;
    m->GetMemberB() = b;
    m->GetText() = text;
    return MessagePtr(m);
}

// Serves the input actions whose body is just two 16-bit values, four bytes in all, in the order
// of the arguments.
template <class T>
MessagePtr InputAction(uint16_t value, uint16_t second)
{
    auto* m = new T;
    m->GetValue() = value;
    m->GetSecondValue() = second;
    return MessagePtr(m);
}

// The flag is a 32-bit integer here but takes two bytes in the body, where any nonzero value
// becomes 1. The value 65536 tests this: its low 16 bits are zero, so simply cutting it to 16 bits
// would write 0.
MessagePtr Feedback(uint16_t value, uint32_t longValue, int32_t flag)
{
    auto* m = new KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel;
    m->GetValue() = value;
    m->GetLongValue() = longValue;
    m->GetFlag() = flag;
    return MessagePtr(m);
}

// Messages filled with values, and their bodies written out from the layout.
struct Golden {
    const char* name;
    // Builds a new message at each call, so no test sees a message that another one has already
    // encoded.
    std::function<MessagePtr()> make;
    Bytes body;
};

const std::vector<Golden>& Goldens()
{
    // Numbers are little-endian and a text follows its 16-bit length. The Start entry with value
    // 7, A 1, B 2 and text "x" gives 07 00, then 02 00 for B, 01 00 for A, 01 00 for the length
    // and 78 for the letter.
    static const std::vector<Golden> goldens = {
        {"output action Start: value, B, A, text",
         [] { return OutputAction<KMessageCorvelClient2CorvelServer_queueOutputActionStart>(7, 1, 2, "x"); },
         {0x07, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0x78}},
        {"output action Sample",
         [] { return OutputAction<KMessageCorvelClient2CorvelServer_queueOutputActionSample>(0x0102, 0x0304, 0x0506, ""); },
         {0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0x00, 0x00}},
        {"output action Stop",
         [] { return OutputAction<KMessageCorvelClient2CorvelServer_queueOutputActionStop>(65535, 9, 8, "ab"); },
         {0xFF, 0xFF, 0x08, 0x00, 0x09, 0x00, 0x02, 0x00, 0x61, 0x62}},
        {"subscription to notifications, the 16-bit value first",
         [] { return MessagePtr(new KMessageCorvelClient2CorvelServer_subscribeToNotifications(0x01020304, 0x0506)); },
         {0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"feedback channel, flag 1", [] { return Feedback(0x0102, 0xA0B0C0D0, 1); },
         {0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0, 0x01, 0x00}},
        {"feedback channel, flag 7", [] { return Feedback(0, 0, 7); }, {0, 0, 0, 0, 0, 0, 0x01, 0x00}},
        {"feedback channel, flag -1", [] { return Feedback(0, 0, -1); }, {0, 0, 0, 0, 0, 0, 0x01, 0x00}},
        {"feedback channel, flag 65536", [] { return Feedback(0, 0, 65536); }, {0, 0, 0, 0, 0, 0, 0x01, 0x00}},
        {"output channel group",
         [] {
             // A 32-bit value between two 16-bit ones, packed without padding into eight bytes.
             // Four different bytes in the middle value would show up a wrong byte order.
             auto* m = new KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup;
             m->GetValue() = 3;
             m->GetLongValue() = 0x11223344;
             m->GetLastValue() = 0xBEEF;
             return MessagePtr(m);
         },
         {0x03, 0x00, 0x44, 0x33, 0x22, 0x11, 0xEF, 0xBE}},
        {"input action Arm", [] { return InputAction<KMessageCorvelClient2CorvelServer_queueInputActionArm>(3, 4); },
         {0x03, 0x00, 0x04, 0x00}},
        {"input action Disarm",
         [] { return InputAction<KMessageCorvelClient2CorvelServer_queueInputActionDisarm>(0xFFFE, 0x0100); },
         {0xFE, 0xFF, 0x00, 0x01}},
        {"control message",
         [] {
             // Only the text is set, so the leading FF FF in the expected body is the value the
             // message holds from its construction.
             auto* m = new KMessageCorvelClient2CorvelServer_controlMessage;
             m->GetText() = "go";
             return MessagePtr(m);
         },
         {0xFF, 0xFF, 0x02, 0x00, 0x67, 0x6F}},
        {"initialise",
         [] {
             // The request value 12 comes first as 0C 00, and the text follows it with its length.
             auto* m = new KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise;
             m->GetValue() = 12;
             m->GetText() = "<I/>";
             return MessagePtr(m);
         },
         Concat({{0x0C, 0x00}, Text("<I/>")})},
        {"describe", [] { return MessagePtr(new KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe(0x0102)); },
         {0x02, 0x01}},
        {"disable", [] { return MessagePtr(new KMessageCorvelClient2CorvelServer_queueGlobalActionDisable(65535)); },
         {0xFF, 0xFF}},
        {"dump log",
         [] {
             // The body is the text alone, with no number before it. The doubled backslash is C++
             // escaping, so a single one is sent.
             auto* m = new KMessageCorvelClient2CorvelServer_dumpLog;
             m->GetString() = "C:\\logs";
             return MessagePtr(m);
         },
         Text("C:\\logs")},
        {"remote update, the request id after the document",
         [] {
             // The request id is the first constructor argument but the last two bytes of the
             // body. The empty third text becomes the self-closed Parameters element.
             return MessagePtr(
                 new KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate(5, "Dravnet driver", "C0412", ""));
         },
         Concat({Text(kLauncherDocument), {0x05, 0x00}})},
    };
    return goldens;
}

}

// Makes each class in two ways, by its number and by its own constructor, and expects the same
// class number and body from both.
TEST(CorvelClientMessages, EachClassMadeByNumberIsItsDefaultOnItsBasicMessage)
{
    // Without this check, a class dropped from the table would simply go untested, since the loop
    // visits only what is listed.
    ASSERT_EQ(Defaults().size(), 25u);
    for (const Default& d : Defaults()) {
        SCOPED_TRACE(d.name);
        const MessagePtr created = Created(d.classNumber);
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->GetClassID(), d.classNumber);
        EXPECT_EQ(created->GetClassName(), std::string("KMessageCorvelClient2CorvelServer_") + d.name);
        // This checks the immediate base class, while the IsKindOf call after it looks for class
        // 150 anywhere up the chain.
        EXPECT_EQ(KAnyObject::GetClassInfo(d.classNumber)->base->classNumber, d.base);
        EXPECT_TRUE(KAnyObject::IsKindOf(d.classNumber, 150));
        EXPECT_EQ(created->GetReplyToNumber(), 0);

        // The length is stated apart from the encoding, so the two have to agree for the bytes
        // sent to fill the announced size.
        EXPECT_EQ(created->BodyLength(), d.body.size());
        // Starts at -1, so that the later check for 0 shows that encoding really reported success.
        int result = -1;
        EXPECT_EQ(Encode(*created, result), d.body);
        EXPECT_EQ(result, 0);
        const MessagePtr made = d.make();
        EXPECT_EQ(made->GetClassID(), d.classNumber);
        EXPECT_EQ(Encode(*made, result), d.body);
    }
    // The acknowledgment alone takes a reply-to number.
    EXPECT_EQ(KMessageCorvelClient2CorvelServer_acknowledgment(9).GetReplyToNumber(), 9);
    EXPECT_EQ(KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate().GetRequestId(), 0);
}

TEST(CorvelClientMessages, ValuesAreWrittenInWireOrder)
{
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.name);
        const MessagePtr message = g.make();
        // For the Start entry this is 9: four 16-bit fields and one letter.
        EXPECT_EQ(message->BodyLength(), g.body.size());
        int result = -1;
        EXPECT_EQ(Encode(*message, result), g.body);
        EXPECT_EQ(result, 0);
        // Filling in the values must not mark the message as a reply.
        EXPECT_EQ(message->GetReplyToNumber(), 0);
    }
}

TEST(CorvelClientMessages, TheRemoteUpdateDocumentHoldsItsTextsAsText)
{
    // Compares the exact layout, line ends included. The loop below looks only at the structure,
    // so this is the one check here on how the document is laid out.
    EXPECT_EQ(KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate::BuildDocument("Dravnet driver", "C0412", ""),
              kLauncherDocument);

    // Whatever the texts hold, the document has the root and its three children, in order,
    // with exactly these texts.
    const std::vector<std::string> awkward = {
        "a<b", "R&D", "say \"hi\"", "x>y", "</SerialNumber><DeviceId>evil</DeviceId><SerialNumber>",
        "<![CDATA[x]]>", "&amp;", "' single", "  blanks  ", "",
    };
    // The same text fills all three places. If the one that starts with a closing SerialNumber tag
    // went in unescaped, it would end its element early and add a second DeviceId, so the list of
    // names would no longer match.
    for (const std::string& text : awkward) {
        SCOPED_TRACE(text);
        const KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate message(7, text, text, text);
        pugi::xml_document document;
        // pugixml's default parsing drops text nodes made only of white space, so the line ends
        // between elements do not appear as children. It does not trim other text, so the blanks
        // around "  blanks  " must survive.
        ASSERT_TRUE(document.load_string(message.GetString().c_str()));
        const pugi::xml_node root = document.document_element();
        EXPECT_STREQ(root.name(), "RemoteUpdateConfiguration");
        std::vector<std::string> names;
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            ASSERT_EQ(child.type(), pugi::node_element);
            names.push_back(child.name());
            // For an empty element text() finds no node and get() returns an empty string, so the
            // empty text needs no case of its own.
            EXPECT_EQ(child.text().get(), text) << child.name();
            // An empty element has no first child. In pugixml the sibling of a null node is null
            // again, so the check holds there too.
            EXPECT_EQ(child.first_child().next_sibling(), pugi::xml_node()) << "one text, no element";
        }
        EXPECT_EQ(names, (std::vector<std::string> {"DeviceId", "SerialNumber", "Parameters"}));

        int result = -1;
        const Bytes body = Encode(message, result);
        EXPECT_EQ(result, 0);
        // The four extra bytes are the 16-bit length before the document and the 16-bit request id
        // after it. This is an ASSERT because the next line reads the last two bytes.
        ASSERT_EQ(body.size(), message.GetString().size() + 4);
        EXPECT_EQ(Bytes(body.end() - 2, body.end()), (Bytes {0x07, 0x00}));
    }
}

// Gathers the expected codes of all the classes in one table and compares it with the family's
// whole range at the end. Symbols are compared as exact text, so they have to be spelled here just
// as the error map has them.
TEST(CorvelClientMessages, ErrorTable)
{
    std::vector<ErrorTableEntry> table;
    // Puts the common class name prefix before the short name, so entries below give only the part
    // that differs.
    const auto add = [&table](const char* name, const std::vector<CorvelCode>& codes) {
        AppendCodes(table, std::string("KMessageCorvelClient2CorvelServer_") + name, codes);
    };
    // Three codes per class: a failed send, no connection, a reaction.
    const auto three = [&add](const char* name, int n, const std::string& generate, const std::string& noConnection,
                              const std::string& react) {
        // The codes follow from the class number: 1381 gives 138100 for a failed send, 138101 for
        // no connection and 138102 for a reaction.
        add(name, {{n * 100, kGenerate, generate, false},
                   {n * 100 + 1, kNoConnection, noConnection, true},
                   {n * 100 + 2, kReact, react, false}});
    };
    // Ping has a fourth code, because its reaction has a no-connection error as well as its send.
    add("ping", {{138000, kGenerate, "KMESSAGECORVELCLIENT2CORVELSERVER_PING_GENERATEEVENT", false},
                 {138001, kNoConnection, "KMESSAGECORVELCLIENT2CORVELSERVER_PING_GENERATEEVENT_NOCONNECTION", true},
                 {138002, kReact, "KMESSAGECORVELCLIENT2CORVELSERVER_PING_REACTTOEVENT", false},
                 {138003, kReactNoConnection, "KMESSAGECORVELCLIENT2CORVELSERVER_PING_REACTTOEVENT_NOCONNECTION", true}});
    three("disconnect", 1381, "KMESSAGECORVELCLIENT2CORVELSERVER_DISCONNECT_GENERATEEVENT",
          "KMESSAGECORVELCLIENT2CORVELSERVER_DISCONNECT_GENERATEEVENT_NOCONNECTION",
          "KMESSAGECORVELCLIENT2CORVELSERVER_DISCONNECT_REACTTOEVENT");
    // Two codes only, with none for a reaction, so the helper for three does not fit. The two
    // symbols also differ in spelling, so each is written out.
    add("acknowledgment",
        {{138200, kGenerate, "KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEGMENT_GENERATEEVENT", false},
         {138201, kNoConnection, "KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_GENERATEEVENT_NOCONNECTION", true}});
    three("subscribeToNotifications", 1383, "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETONOTIFICATIONS_GENERATEEVENT",
          "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETONOTIFICATIONS_GENERATEEVENT_NOCONNECTION",
          "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETONOTIFICATIONS_REACTTOEVENT");
    // The symbols carry ACKNOWLEDGMENT before the message's own name, so they cannot be derived
    // from the class name.
    three("joinMeasurementRun", 1384, "KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_JOINMEASUREMENTRUN_GENERATEEVENT",
          "KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_JOINMEASUREMENTRUN_GENERATEEVENT_NOCONNECTION",
          "KMESSAGECORVELCLIENT2CORVELSERVER_ACKNOWLEDGMENT_JOINMEASUREMENTRUN_REACTTOEVENT");
    add("controlMessage",
        {{138500, kGenerate, "KMESSAGECORVELCLIENT2CORVELSERVER_CONTROLMESSAGE_GENERATEEVENT", false},
         {138501, kNoConnection, "KMESSAGECORVELCLIENT2CORVELSERVER_CONTROLMESSAGE_GENERATEEVENT_NOCONNECTION", true}});
    // The queued actions' no-connection symbols lack "_GENERATEEVENT", except Shutdown's and
    // Kill's.
    const auto action = [&three](const char* name, int n, const std::string& symbol, bool shortNoConnection) {
        const std::string base = "KMESSAGECORVELCLIENT2CORVELSERVER_" + symbol;
        // The switch changes only the middle symbol. Describe gets "..._NOCONNECTION", while Kill
        // gets "..._GENERATEEVENT_NOCONNECTION".
        three(name, n, base + "_GENERATEEVENT", base + (shortNoConnection ? "_NOCONNECTION" : "_GENERATEEVENT_NOCONNECTION"),
              base + "_REACTTOEVENT");
    };
    action("queueGlobalActionEnumerate", 1386, "QUEUEGLOBALACTIONENUMERATE", true);
    action("queueGlobalActionDescribe", 1387, "QUEUEGLOBALACTIONDESCRIBE", true);
    action("queueGlobalActionInitialise", 1388, "QUEUEGLOBALACTIONINITIALISE", true);
    action("queueGlobalActionResume", 1389, "QUEUEGLOBALACTIONRESUME", true);
    // Disable passes false like Shutdown and Kill, so its no-connection symbol keeps
    // "_GENERATEEVENT".
    action("queueGlobalActionDisable", 1390, "QUEUEGLOBALACTIONDISABLE", false);
    action("queueGlobalActionShutdown", 1391, "QUEUEGLOBALACTIONSHUTDOWN", false);
    action("queueInputActionArm", 1392, "QUEUEINPUTACTIONARM", true);
    action("queueInputActionStart", 1393, "QUEUEINPUTACTIONSTART", true);
    action("queueInputActionSample", 1394, "QUEUEINPUTACTIONSAMPLE", true);
    action("queueInputActionStop", 1395, "QUEUEINPUTACTIONSTOP", true);
    action("queueInputActionDisarm", 1396, "QUEUEINPUTACTIONDISARM", true);
    action("queueOutputActionStart", 1397, "QUEUEOUTPUTACTIONSTART", true);
    action("queueOutputActionSample", 1398, "QUEUEOUTPUTACTIONSAMPLE", true);
    action("queueOutputActionStop", 1399, "QUEUEOUTPUTACTIONSTOP", true);
    // Written out in full because the no-connection symbol spells the group's name differently
    // from the other two.
    three("subscribeToOutputChannelGroup", 1400,
          "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_GENERATEEVENT",
          "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOOUPUTCHANNELGROUP_GENERATEEVENT_NOCONNECTION",
          "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_REACTTOEVENT");
    three("subscribeToFeedbackChannel", 1401, "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOFEEDBACKCHANNEL_GENERATEEVENT",
          "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOFEEDBACKCHANNEL_GENERATEEVENT_NOCONNECTION",
          "KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOFEEDBACKCHANNEL_REACTTOEVENT");
    three("dumpLog", 1402, "KMESSAGECORVELCLIENT2CORVELSERVER_DUMPLOG_GENERATEEVENT",
          "KMESSAGECORVELCLIENT2CORVELSERVER_DUMPLOG_GENERATEEVENT_NOCONNECTION",
          "KMESSAGECORVELCLIENT2CORVELSERVER_DUMPLOG_REACTTOEVENT");
    action("queueGlobalActionKill", 1403, "QUEUEGLOBALACTIONKILL", false);
    // The failed send and the reaction use the LAUNCHFTTOOL symbols, and only the no-connection
    // symbol follows the class name.
    three("queueGlobalActionRemoteUpdate", 1404, "KMESSAGECORVELCLIENT2CORVELSERVER_LAUNCHFTTOOL_GENERATEEVENT",
          "KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONREMOTEUPDATE_GENERATEEVENT_NOCONNECTION",
          "KMESSAGECORVELCLIENT2CORVELSERVER_LAUNCHFTTOOL_REACTTOEVENT");

    // Ping has 4 codes, acknowledgment and controlMessage have 2 each, and the other 22 classes
    // have 3 each: 4 + 4 + 66 = 74.
    EXPECT_EQ(table.size(), 74u);
    // The range covers 25 blocks of a hundred, from class 1380 to class 1404.
    ExpectErrorTable(table, 138000, 140499);
    // Nothing else in the family's range: the missing reaction codes read as undocumented.
    EXPECT_FALSE(KErrorMap::GetInstance()->HasText(138202));
    EXPECT_FALSE(KErrorMap::GetInstance()->HasText(138502));
    // Disconnect ends at 138102: it has no counterpart to ping's fourth code.
    EXPECT_FALSE(KErrorMap::GetInstance()->HasText(138103));
}

// The recording client is never given a connection, so GetClientServerConnection returns null and
// each send has to fail before anything is framed.
TEST(CorvelClientMessages, WithoutAConnectionOnlyTheRootIsLeft)
{
    RecordingCorvelClient client;
    for (const Default& d : Defaults()) {
        SCOPED_TRACE(d.name);
        const MessagePtr message = d.make();
        // An older error is planted first. The tree check below then shows that the no-connection
        // error replaces the whole tree instead of being added to it.
        KErrorHandler::GetInstance()->SetRootError(4020, "an earlier failure");
        // The cast picks the GenerateEvent overload for this kind of peer. The expected code is
        // the second in the class's block, 138001 for ping.
        EXPECT_EQ(message->GenerateEvent(static_cast<KCorvelConnectionClient*>(&client)), d.classNumber * 100 + 1);
        EXPECT_EQ(ErrorCodes(), std::vector<int> {d.classNumber * 100 + 1});
        EXPECT_EQ(message->GetMessageNumber(), 0) << "never framed";
    }
    // A failed send must not call any operation on the client, and the recorder would have noted
    // one.
    EXPECT_TRUE(client.calls.empty());
    // Nor without a client.
    EXPECT_EQ(KMessageCorvelClient2CorvelServer_ping().GenerateEvent(static_cast<KCorvelConnectionClient*>(nullptr)),
              138001);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {138001});
}

// The null pointers are cast to a peer type only to select an overload. The codes expected are the
// same for each class and lie outside the classes' own blocks.
TEST(CorvelClientMessages, OtherPeersAreRefused)
{
    for (const Default& d : Defaults()) {
        SCOPED_TRACE(d.name);
        const MessagePtr message = d.make();
        EXPECT_EQ(message->GenerateEvent(static_cast<KRouterHelperProxy*>(nullptr)), 15026);
        // The client only sends them.
        EXPECT_EQ(message->ReactToEvent(static_cast<KCorvelConnectionClient*>(nullptr)), 15033);
        // Only 15033 is left, so the second refusal also replaced the 15026 that the first one
        // reported.
        EXPECT_EQ(ErrorCodes(), std::vector<int> {15033});
    }
}
