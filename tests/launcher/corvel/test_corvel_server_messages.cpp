// The server's messages to the Corvel client (all but the cycle): registration and defaults,
// bodies decoded from bytes written out by hand, every truncation, the result documents that
// do not inflate, the notification's event classes, the reactions on a recording client, and
// the error table.

#include "corvel_message_support.h"
#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"
#include "launcher/archive/KCodecZLibErrors.h"
#include "launcher/corvel/KCoreEvent.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_acknowledgment.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_error.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_eventNotification.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_feedbackMessage.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_resultFailure.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_resultStringFailure.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_resultStringSuccess.h"
#include "recording_corvel_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Event classes of a test: one that reads a 32-bit word, and one that cannot be made.
class KTestCorvelEvent : public KCoreEvent {
    // Needs the matching K_IMPLEMENT_CLASS line below, which gives the class its number 9201 and
    // its base KCoreEvent. The notification finds the class by that number.
    K_DECLARE_CLASS(KTestCorvelEvent)

public:
    uint32_t word = 0;
    // The outcome of the read is not looked at here but fetched through Result(), so a body that
    // ends inside the word makes the decode fail. The truncation test relies on this for the
    // notification and expects 15066.
    int Decode(KMessageReader& reader) override
    {
        reader.ReadU32(word);
        return reader.Result();
    }
    // Counts the event's own word only. The notification adds the 2 bytes of the class number,
    // which makes 6.
    uint16_t GetBodyLength() const override { return 4; }
};

// Registered and derived from the event base, so it passes the check for an event class and fails
// only when an object is to be made. That gives 137203, where a class that is no event gives
// 137202.
class KTestAbstractCorvelEvent : public KCoreEvent {
    K_DECLARE_ABSTRACT_CLASS(KTestAbstractCorvelEvent)
};

// The number is also written into the notification bodies below and into the text expected from
// the client, so a change here has to be made there as well.
K_IMPLEMENT_CLASS(KTestCorvelEvent, 9201, KCoreEvent)
K_IMPLEMENT_ABSTRACT_CLASS(KTestAbstractCorvelEvent, 9202, KCoreEvent)

namespace {

using namespace corvelpiece;
using Calls = std::vector<std::string>;

// "abc" in the compressed document format: its length, then the zlib stream.
const Bytes kCodedAbc = {0x03, 0x00, 0x00, 0x00, 0x78, 0xDA, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};

// A server's error tree of two entries in the error string form.
const std::string kServerTree = std::string("4020\xA7" "Lost\xA7" "137002\xA7" "Upper");

// One message with its wire form and what must come of it. The tests for registration, decode,
// truncation, reaction and client failure all run over these rows, so a row added here is taken up
// by them. The cycle message is not among them.
struct Golden {
    const char* name;
    int classNumber;
    // Class number of the direct base, compared with what the class registry says.
    int base;
    Bytes body;
    int reaction;  // what the reaction returns with a client that succeeds
    // The calls expected on the recording client, in its text form. Empty for the acknowledgment
    // and the error, which do not call it.
    Calls calls;
};

const std::vector<Golden>& Goldens()
{
    // Built once on the first call. The 0x0F before a document is the size of the coded bytes, 4 +
    // 11 = 15, and not of the text in them. Some values sit beyond the signed range: 4000000000 in
    // 32 bits and 0xFFFF as a handle, which must arrive as 65535 and not as -1.
    static const std::vector<Golden> goldens = {
        {"disconnect", 1364, 151, {}, 0, {"OnServerDisconnect()"}},
        {"acknowledgment", 1365, 152, {}, 0, {}},
        {"error", 1366, 153, Text(kServerTree), 136602, {}},
        {"resultSuccess", 1367, 155, {0x03, 0x00}, 0, {"OnResult(3,0)"}},
        {"resultFailure", 1368, 155, Concat({{0x03, 0x00}, Text(kServerTree)}), 0, {"OnResult(3,136802)"}},
        {"resultStringSuccess", 1369, 155, Concat({{0x03, 0x00, 0x0F, 0x00}, kCodedAbc}), 0,
         {"OnResultDocument(3,0,abc)"}},
        {"resultStringFailure", 1370, 155, Concat({{0x04, 0x00, 0x0F, 0x00}, kCodedAbc, Text(kServerTree)}), 0,
         {"OnResultDocument(4,137002,abc)"}},
        {"stateChange", 1371, 155, {0x05, 0x00}, 0, {"OnStateChange(5)"}},
        {"eventNotification", 1372, 151, Body().U16(9201).U32(0xCAFEF00D), 0, {"OnEventNotification(9201)"}},
        {"feedbackMessage", 1374, 155, Body().U16(2).U32(4000000000u).Append(Text("fb")), 0,
         {"OnFeedbackMessage(2,4000000000,fb)"}},
        {"grantMeasurementHandle", 1375, 155, {0x07, 0x00}, 0, {"OnGrantMeasurementHandle(7)"}},
        {"revokeMeasurementHandle", 1376, 155, {0xFF, 0xFF}, 0, {"OnRevokeMeasurementHandle(65535)"}},
    };
    return goldens;
}

// The received body decoded into a message made from the class number, as the transport does.
MessagePtr Received(int classNumber, const Bytes& body)
{
    MessagePtr message = Created(classNumber);
    std::size_t consumed = 0;
    // EXPECT is used because googletest's ASSERT macros need a function that returns void. A
    // failed decode is therefore noted and the message still returned.
    EXPECT_EQ(Decode(*message, body, consumed), 0) << testing::PrintToString(ErrorCodes());
    // Bytes left over count as a failure, as the transport takes the body as a whole.
    EXPECT_EQ(consumed, body.size());
    return message;
}

}

TEST(CorvelServerMessages, ClassesAreRegisteredWithTheirDefaults)
{
    RecordingCorvelClient client;
    // Runs over the class numbers themselves, so the cycle, 1373, is covered here although it has
    // no row in Goldens().
    for (int n = 1364; n <= 1376; ++n) {
        SCOPED_TRACE(n);
        const MessagePtr message = Created(n);
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->GetClassID(), n);
        EXPECT_EQ(std::string(message->GetClassName()).rfind("KMessageCorvelServer2CorvelClient_", 0), 0u);
        EXPECT_EQ(message->GetReplyToNumber(), 0);
        // The client never sends them.
        EXPECT_EQ(message->GenerateEvent(static_cast<KCorvelConnectionClient*>(&client)), 15032);
        // The typed null serves to select the overload for another kind of receiver. These
        // messages have no reaction for it and answer 15065.
        EXPECT_EQ(message->ReactToEvent(static_cast<KDoubleConnectionConnector*>(nullptr)), 15065);
    }
    for (const Golden& g : Goldens()) {
        EXPECT_EQ(KAnyObject::GetClassInfo(g.classNumber)->base->classNumber, g.base) << g.name;
        EXPECT_EQ(Created(g.classNumber)->GetClassName(), std::string("KMessageCorvelServer2CorvelClient_") + g.name);
    }
    // Checked by itself because the loop above goes over Goldens(), which leaves the cycle out.
    EXPECT_EQ(KAnyObject::GetClassInfo(1373)->base->classNumber, 155);

    // Defaults: empty texts and documents, request id 0, the feedback channel 65535.
    KMessageCorvelServer2CorvelClient_feedbackMessage feedback;
    EXPECT_EQ(feedback.GetChannel(), 65535);
    EXPECT_EQ(feedback.GetLongValue(), 0u);
    // An empty text still travels as its 2-byte length: 2 for the channel, 4 for the value and 2
    // for the text make 8.
    EXPECT_EQ(feedback.BodyLength(), 8);
    KMessageCorvelServer2CorvelClient_resultStringFailure failure;
    EXPECT_EQ(failure.GetRequestId(), 0);
    // Request id, empty document and empty failure text, 2 bytes each. The two classes below have
    // one text fewer and come to 4.
    EXPECT_EQ(failure.BodyLength(), 6);
    EXPECT_TRUE(failure.GetDocument().empty());
    EXPECT_EQ(KMessageCorvelServer2CorvelClient_resultFailure().BodyLength(), 4);
    EXPECT_EQ(KMessageCorvelServer2CorvelClient_resultStringSuccess().BodyLength(), 4);
    // There is no event until a decode has made one, so a caller has to allow for null.
    EXPECT_EQ(KMessageCorvelServer2CorvelClient_eventNotification().GetEvent(), nullptr);
    // The constructor's argument is the number of the message being answered, not the
    // acknowledgment's own.
    EXPECT_EQ(KMessageCorvelServer2CorvelClient_acknowledgment(12).GetReplyToNumber(), 12);
    EXPECT_TRUE(client.calls.empty());
}

TEST(CorvelServerMessages, DecodeReadsExactlyTheBodyAndEveryTruncationIsRefused)
{
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.name);
        const MessagePtr message = Received(g.classNumber, g.body);
        // The transport compares this length with the body it received, so a message whose decode
        // works but whose length is off would still be refused.
        EXPECT_EQ(message->BodyLength(), g.body.size());

        // The helper is given a maker, so that a new message can be used for each attempt. Unlike
        // the cycle, these messages put no code of their own over the reader's 15066.
        EXPECT_EQ(BodyBoundsNotKept([&g] { return Created(g.classNumber); }, g.body, 15066, {15066}),
                  std::vector<std::size_t> {});
    }
}

TEST(CorvelServerMessages, DecodedFieldsAreKept)
{
    const MessagePtr document = Received(1370, Concat({{0x04, 0x00, 0x0F, 0x00}, kCodedAbc, Text(kServerTree)}));
    const auto& failure = dynamic_cast<const KMessageCorvelServer2CorvelClient_resultStringFailure&>(*document);
    EXPECT_EQ(failure.GetRequestId(), 4);
    // The coded bytes are kept beside the inflated text, length prefix included, and both stay
    // readable after the decode.
    EXPECT_EQ(failure.GetCompressedDocument(), std::string(kCodedAbc.begin(), kCodedAbc.end()));
    EXPECT_EQ(failure.GetDocument(), "abc");
    // Kept in the form it was sent. It is turned into entries of the error tree by the reaction,
    // not by the decode.
    EXPECT_EQ(failure.GetFailureText(), kServerTree);

    // Channel 0 is a real value here and has to replace the default of 65535.
    const MessagePtr feedback = Received(1374, Body().U16(0).U32(1).Append(Text("")));
    EXPECT_EQ(dynamic_cast<KMessageCorvelServer2CorvelClient_feedbackMessage&>(*feedback).GetChannel(), 0);
    EXPECT_EQ(feedback->BodyLength(), 8);

    // An empty document travels as its length and the stream of nothing.
    const Bytes codedEmpty = {0, 0, 0, 0, 0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    const MessagePtr empty = Received(1369, Concat({{0x00, 0x00, 0x0C, 0x00}, codedEmpty}));
    EXPECT_TRUE(dynamic_cast<KMessageCorvelServer2CorvelClient_resultStringSuccess&>(*empty).GetDocument().empty());

    // A message decoded again holds what came last.
    KMessageCorvelServer2CorvelClient_resultStringSuccess again;
    std::size_t consumed = 0;
    ASSERT_EQ(Decode(again, Concat({{0x03, 0x00, 0x0F, 0x00}, kCodedAbc}), consumed), 0);
    // The first decode left "abc" behind, so an empty document shows that the old text was dropped
    // and not added to.
    ASSERT_EQ(Decode(again, Concat({{0x09, 0x00, 0x0C, 0x00}, codedEmpty}), consumed), 0);
    EXPECT_EQ(again.GetRequestId(), 9);
    EXPECT_TRUE(again.GetDocument().empty());
}

TEST(CorvelServerMessages, ADocumentThatDoesNotInflateFailsTheDecode)
{
    Bytes corrupt = kCodedAbc;
    // Damages the packed data behind the length prefix and the two header bytes, so neither of
    // those gives the error away early.
    corrupt[7] ^= 0xFF;
    Bytes longer = kCodedAbc;
    longer[0] = 2;  // announces less than the stream holds
    struct Case {
        const char* name;
        Bytes coded;
        int code;
    };
    // Input that is no valid coded document gives kDecodeData. kDecodeBuffer is for a stream that
    // is sound as far as it goes but does not fit: it ends before its checksum is complete, or it
    // yields 3 bytes where the prefix announced 2.
    const Case cases[] = {
        {"empty text: no length prefix", {}, KCodecZLibError::kDecodeData},
        {"three bytes", {0x03, 0x00, 0x00}, KCodecZLibError::kDecodeData},
        {"no stream", {0x03, 0x00, 0x00, 0x00}, KCodecZLibError::kDecodeData},
        {"corrupt stream", corrupt, KCodecZLibError::kDecodeData},
        {"stream cut short", Bytes(kCodedAbc.begin(), kCodedAbc.end() - 3), KCodecZLibError::kDecodeBuffer},
        {"more than announced", longer, KCodecZLibError::kDecodeBuffer},
        {"plain text", {'a', 'b', 'c', 'd', 'e'}, KCodecZLibError::kDecodeData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes success = Concat({{0x03, 0x00}, Text(std::string(c.coded.begin(), c.coded.end()))});
        // The same document followed by a proper failure text. The decode must fail just the same,
        // although everything after the document could be read.
        const Bytes failure = Concat({success, Text(kServerTree)});
        for (const auto& [classNumber, body] : {std::make_pair(1369, success), std::make_pair(1370, failure)}) {
            ClearErrors();
            const MessagePtr message = Created(classNumber);
            std::size_t consumed = 0;
            const int result = Decode(*message, body, consumed);
            // The codec's code is returned as it is and is also the root of the error tree; the
            // message does not replace it with a code of its own.
            EXPECT_EQ(result, c.code) << classNumber;
            EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), c.code) << classNumber;
            // Both result classes share this base, so one cast serves for either. The document
            // stays empty instead of holding the part that did inflate.
            EXPECT_TRUE(dynamic_cast<KCorvelResultDocument&>(*message).GetDocument().empty());
        }
    }
}

TEST(CorvelServerMessages, ANotificationTakesOnlyAnEventClass)
{
    struct Case {
        const char* name;
        uint16_t classNumber;
        int code;
    };
    // The first six fail for the same reason, whether the number is unknown or belongs to a class
    // that is no event, and give the same 137202. The last is an event class and gets one step
    // further, to the making of the object.
    const Case refused[] = {
        {"not registered", 9999, 137202},
        {"the event base itself, which is not registered", 1146, 137202},
        {"a message", 1380, 137202},
        {"the notification itself", 1372, 137202},
        {"the root class", 10, 137202},
        {"beyond the registry", 65535, 137202},
        {"an event class that cannot be made", 9202, 137203},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        KMessageCorvelServer2CorvelClient_eventNotification notification;
        std::size_t consumed = 0;
        EXPECT_EQ(Decode(notification, Body().U16(c.classNumber).U32(1), consumed), c.code);
        // A single entry: the word behind the class number is not the cause, and no reader error
        // is mixed in.
        EXPECT_EQ(ErrorCodes(), std::vector<int> {c.code});
        EXPECT_EQ(notification.GetEvent(), nullptr);
    }

    // The event reads its own body; the notification counts its class number and the event's.
    KMessageCorvelServer2CorvelClient_eventNotification notification;
    std::size_t consumed = 0;
    ASSERT_EQ(Decode(notification, Body().U16(9201).U32(0xCAFEF00D), consumed), 0);
    // The cast checks that an object of the registered class was made, not merely one of the event
    // base.
    const auto* event = dynamic_cast<const KTestCorvelEvent*>(notification.GetEvent());
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->word, 0xCAFEF00Du);
    EXPECT_EQ(notification.BodyLength(), 6);

    // A second decode that fails leaves no event of the first behind.
    EXPECT_EQ(Decode(notification, Body().U16(9999), consumed), 137202);
    EXPECT_EQ(notification.GetEvent(), nullptr);
}

TEST(CorvelServerMessages, ReactionsCallTheClientWithTheReceivedValues)
{
    for (const Golden& g : Goldens()) {
        SCOPED_TRACE(g.name);
        // A new client for each row, so the log holds the calls of this message alone.
        RecordingCorvelClient client;
        ClearErrors();
        // The message is a temporary and is gone at the end of this statement. What is compared
        // afterwards is the text that the client logged.
        EXPECT_EQ(Received(g.classNumber, g.body)->ReactToEvent(static_cast<KCorvelConnectionClient*>(&client)),
                  g.reaction);
        EXPECT_EQ(client.calls, g.calls);
    }
}

TEST(CorvelServerMessages, AFailureOfTheClientIsToppedWithTheReactionCode)
{
    // The reaction code is the class number times 100 plus 2, except for the notification: 137202
    // and 137203 belong to its decode, so its reaction has 137204. The acknowledgment and the
    // error are left out because they call no client.
    const std::vector<std::pair<int, std::vector<int>>> expected = {
        {1364, {4711, 136402}},         {1367, {4711, 136702}},         {1368, {4711, 136802}},
        {1369, {4711, 136902}},         {1370, {4711, 137002}},         {1371, {4711, 137102}},
        {1372, {4711, 137204}},         {1374, {4711, 137402}},         {1375, {4711, 137502}},
        {1376, {4711, 137602}},
    };
    for (const auto& [classNumber, codes] : expected) {
        for (const Golden& g : Goldens()) {
            if (g.classNumber != classNumber)
                continue;
            SCOPED_TRACE(g.name);
            RecordingCorvelClient client;
            client.result = 4711;
            EXPECT_EQ(Received(g.classNumber, g.body)->ReactToEvent(static_cast<KCorvelConnectionClient*>(&client)),
                      codes.back());
            // For the two failed results the server's entries were in the tree when the client was
            // called. Finding 4711 at the root shows that the client's own failure took their
            // place.
            EXPECT_EQ(ErrorCodes(), codes);
            // The calls are the same as with a client that succeeds: the failure comes from the
            // answer, after the values were handed over.
            EXPECT_EQ(client.calls, g.calls);
        }
    }
}

TEST(CorvelServerMessages, TheServersErrorsBecomeTheThreadsTree)
{
    RecordingCorvelClient client;

    // The error message always fails, with the server's entries beneath its code.
    KErrorHandler::GetInstance()->SetRootError(17003, "the client's own");
    EXPECT_EQ(Received(1366, Text(kServerTree))->ReactToEvent(static_cast<KCorvelConnectionClient*>(&client)), 136602);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {4020, 137002, 136602}));
    // Index 0 is the root, the first entry of the string that was sent. The texts come across
    // along with the codes.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(0), "Lost");
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1), "Upper");

    // A failed result hands its code with the server's tree beneath it, already there when the
    // client is called, and the reaction succeeds.
    ClearErrors();
    EXPECT_EQ(Received(1368, Concat({{0x03, 0x00}, Text(kServerTree)}))
                  ->ReactToEvent(static_cast<KCorvelConnectionClient*>(&client)),
              0);
    EXPECT_EQ(client.calls.back(), "OnResult(3,136802)");
    // The tree as it stood at the moment of the call, which is what lets a client read the
    // server's errors from within OnResult.
    EXPECT_EQ(client.trees.back(), (std::vector<int> {4020, 137002, 136802}));
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {4020, 137002, 136802}));

    ClearErrors();
    EXPECT_EQ(Received(1370, Concat({{0x04, 0x00, 0x0F, 0x00}, kCodedAbc, Text(kServerTree)}))
                  ->ReactToEvent(static_cast<KCorvelConnectionClient*>(&client)),
              0);
    EXPECT_EQ(client.calls.back(), "OnResultDocument(4,137002,abc)");
    // 137002 stands there twice for two reasons: the lower one came with the server's tree and the
    // upper one is this reaction's own code, which happens to be the same number.
    EXPECT_EQ(client.trees.back(), (std::vector<int> {4020, 137002, 137002}));

    // A success hands 0 and leaves the tree alone.
    KErrorHandler::GetInstance()->SetRootError(77, "sentinel");
    EXPECT_EQ(Received(1369, Concat({{0x03, 0x00, 0x0F, 0x00}, kCodedAbc}))
                  ->ReactToEvent(static_cast<KCorvelConnectionClient*>(&client)),
              0);
    EXPECT_EQ(client.calls.back(), "OnResultDocument(3,0,abc)");
    EXPECT_EQ(ErrorCodes(), std::vector<int> {77});
}

TEST(CorvelServerMessages, TheAcknowledgmentChangesNothing)
{
    RecordingCorvelClient client;
    // Were the client called after all, the reaction would come back with a failure instead of 0.
    client.result = 4711;
    // Two levels, compared below through the whole error string, so a change to a code, a text or
    // the order would be noticed.
    KErrorHandler::GetInstance()->SetRootError(4020, "A");
    KErrorHandler::GetInstance()->SetError(134415, "B");
    const std::string before = KErrorHandler::GetInstance()->GetErrorString();
    KMessageCorvelServer2CorvelClient_acknowledgment acknowledgment(3);
    EXPECT_EQ(acknowledgment.ReactToEvent(static_cast<KCorvelConnectionClient*>(&client)), 0);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorString(), before);
    EXPECT_TRUE(client.calls.empty());
}

TEST(CorvelServerMessages, ErrorTable)
{
    std::vector<ErrorTableEntry> table;
    // Builds the codes that the messages have in common: class number times 100 for sending, plus
    // 1 for no connection and plus 2 for the reaction. For 1364 that is 136400, 136401 and 136402.
    // The reaction's symbol is passed whole because it does not follow one pattern, as the error
    // message shows; an empty one leaves that code out.
    const auto add = [&table](const char* name, int n, const std::string& symbol, const std::string& react) {
        const std::string base = "KMESSAGECORVELSERVER2CORVELCLIENT_" + symbol;
        std::vector<CorvelCode> codes = {{n * 100, kGenerate, base + "_GENERATEEVENT", false},
                                         {n * 100 + 1, kNoConnection, base + "_GENERATEEVENT_NOCONNECTION", true}};
        if (!react.empty())
            codes.push_back({n * 100 + 2, kReact, "KMESSAGECORVELSERVER2CORVELCLIENT_" + react, false});
        AppendCodes(table, std::string("KMessageCorvelServer2CorvelClient_") + name, codes);
    };
    add("disconnect", 1364, "DISCONNECT", "DISCONNECT_REACTTOEVENT");
    // Written out by hand because its two symbols do not share one stem, which add() needs. There
    // is no third code, as the reaction has no failure to report.
    AppendCodes(table, "KMessageCorvelServer2CorvelClient_acknowledgment",
                {{136500, kGenerate, "KMESSAGECORVELSERVER2CORVELCLIENT_ACKNOWLEGMENT_GENERATEEVENT", false},
                 {136501, kNoConnection, "KMESSAGECORVELSERVER2CORVELCLIENT_ACKNOWLEDGMENT_GENERATEEVENT_NOCONNECTION", true}});
    add("error", 1366, "ERROR", "ERROR_REACTTOEVENT_SUCCESS");
    add("resultSuccess", 1367, "RESULTSUCCESS", "RESULTSUCCESS_REACTTOEVENT");
    add("resultFailure", 1368, "RESULTFAILURE", "RESULTFAILURE_REACTTOEVENT");
    add("resultStringSuccess", 1369, "RESULTSTRINGSUCCESS", "RESULTSTRINGSUCCESS_REACTTOEVENT");
    add("resultStringFailure", 1370, "RESULTSTRINGFAILURE", "RESULTSTRINGFAILURE_REACTTOEVENT");
    add("stateChange", 1371, "STATECHANGE", "STATECHANGE_REACTTOEVENT");
    // No reaction symbol here, since plus 2 is a decode code for this class. The reaction follows
    // below as 137204.
    add("eventNotification", 1372, "EVENTNOTIFICATION", "");
    const std::string notification = "KMessageCorvelServer2CorvelClient_eventNotification";
    table.push_back({137202, notification + "::Decode(): Error. \n\t Member does not resolve to event. "
                                            "(KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_DECODE_NOTEVENT)", true});
    table.push_back({137203, notification + "::Decode(): Error. \n\t Cannot instantiate event member. "
                                            "(KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_DECODE_INSTANCE)", true});
    AppendCodes(table, notification,
                {{137204, kReact, "KMESSAGECORVELSERVER2CORVELCLIENT_EVENTNOTIFICATION_REACTTOEVENT", false}});
    const std::string cycle = "KMessageCorvelServer2CorvelClient_cycle";
    // The cycle also has codes for encode and decode, which take the places 137303 and 137304
    // behind the reaction.
    AppendCodes(table, cycle,
                {{137300, kGenerate, "KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_GENERATEEVENT", false},
                 {137302, kReact, "KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_REACTTOEVENT", false},
                 {137303, kEncode, "KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_ENCODE", false},
                 {137304, kDecode, "KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_DECODE", false}});
    table.push_back({137301, cycle + "::GenerateEvent(): Error. \n\t No connection."
                                     "(KMESSAGECORVELSERVER2CORVELCLIENT_CYCLE_GENERATEEVENT_NOCONNECTION)", true});
    add("feedbackMessage", 1374, "FEEDBACKMESSAGE", "FEEDBACKMESSAGE_REACTTOEVENT");
    add("grantMeasurementHandle", 1375, "GRANTMEASUREMENTHANDLE", "GRANTMEASUREMENTHANDLE_REACTTOEVENT");
    add("revokeMeasurementHandle", 1376, "REVOKEMEASUREMENTHANDLE", "REVOKEMEASUREMENTHANDLE_REACTTOEVENT");

    // Eleven classes with three codes would not give this sum: ten of them have 3, the
    // acknowledgment has 2, and the notification and the cycle have 5 each, so 30 + 2 + 10 = 42. A
    // new code has to be added to the table and to this count.
    EXPECT_EQ(table.size(), 42u);
    // The range runs from the first code of class 1364 to the last number that belongs to class
    // 1376.
    ExpectErrorTable(table, 136400, 137699);
    // The two places where a code might be expected from the pattern: a reaction of the
    // acknowledgment, and one after the notification's last code.
    EXPECT_FALSE(KErrorMap::GetInstance()->HasText(136502));
    EXPECT_FALSE(KErrorMap::GetInstance()->HasText(137205));
}
