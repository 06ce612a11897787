/*
 * Pins down how KMessage behaves when a derived message does not override something. GenerateEvent
 * and ReactToEvent are overloaded by the kind of object they are given, and the base versions
 * refuse with a code of their own and leave it as the root of the shared KErrorHandler tree. A
 * table drives these overloads one by one, a small subclass shows that an override replaces
 * exactly one of them, and other tests cover the registered error texts, the absence of log
 * entries, message numbers, creation by class number and the unimplemented body coding. The error
 * tree, error map and logger are singletons, so a test either sets their state first or compares
 * before and after.
 */
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "log/KLogger.h"
#include "message/KMessage.h"
#include "message/KMessageNBytes.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include "framework/log/event_log_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Text the error tree gives for a code that has none registered. In the table below it belongs to
// 15036 and 15037, the two KConnectionToCorvel refusals, and the registration test confirms that
// both are missing from the map.
const char* const kUndocumented = "Undocumented error code";

// One row of the refusal table: which overload to call, what it must return, and what it must
// leave in the error tree.
struct Refusal {
    // Expected twice, as the return value of the call and as the root error code, so the two
    // cannot drift apart unnoticed.
    int code;
    // Takes the message by base reference and passes a typed null pointer. The cast is what
    // selects the overload, since a bare nullptr would match all of them equally; the null also
    // shows that a refusal does not depend on an actual object being there.
    std::function<int(KMessage&)> call;
    // Compared in full, so spaces, tabs, line breaks and the final full stop all count. A change
    // to the wording in the error map has to be repeated here.
    std::string text;
};

// Every overload of both families, in family order, with the code and the exact text it
// leaves as the root of the error tree.
const Refusal kRefusals[] = {
    {15009, [](KMessage& m) { return m.GenerateEvent(static_cast<T850Camera*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the T850Camera is not a valid issuer of this event\n \t (KMESSAGE_T850CAMERA_IS_INVALID_SOURCE)"},
    {15013, [](KMessage& m) { return m.GenerateEvent(static_cast<T850CameraProxy*>(nullptr)); },
     "KMessage::GenerateEvent(): Error  \n \t the T850CameraProxy is not a valid issuer of this event\n \t (KMESSAGE_T850CAMERAPROXY_IS_INVALID_SOURCE)"},
    {15014, [](KMessage& m) { return m.GenerateEvent(static_cast<T850ControllerProxy*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the T850ControllerProxy is not a valid issuer of this event\n \t (KMESSAGE_T850CONTROLLERPROXY_IS_INVALID_SOURCE)"},
    {15010, [](KMessage& m) { return m.GenerateEvent(static_cast<T850Controller*>(nullptr)); },
     "KMessage::GenerateEvent(): Error  \n \t the T850Controller is not a valid issuer of this event\n \t (KMESSAGE_T850CONTROLLER_IS_INVALID_SOURCE)"},
    {15011, [](KMessage& m) { return m.GenerateEvent(static_cast<T850DriverProcess*>(nullptr)); },
     "KMessage::GenerateEvent(): Error  \n \t the T850DriverProcess is not a valid issuer of this event\n \t (KMESSAGE_T850DRIVERPROCESS_IS_INVALID_SOURCE)"},
    {15012, [](KMessage& m) { return m.GenerateEvent(static_cast<KT850DriverNetwork*>(nullptr)); },
     "KMessage::GenerateEvent(): Error  \n \t the T850DriverNetwork is not a valid issuer of this event\n \t (KMESSAGE_T850DRIVERNETWORK_IS_INVALID_SOURCE)"},
    {15016, [](KMessage& m) { return m.GenerateEvent(static_cast<T850DriverProxyServer*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the T850DriverProxyServer is not a valid issuer of this event\n \t (KMESSAGE_T850DRIVERPROXYSERVER_IS_INVALID_SOURCE)"},
    {15015, [](KMessage& m) { return m.GenerateEvent(static_cast<KT850DriverProxy*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the T850DriverProxy is not a valid issuer of this event\n \t (KMESSAGE_T850DRIVERPROXY_IS_INVALID_SOURCE)"},
    {15017, [](KMessage& m) { return m.GenerateEvent(static_cast<KTimingBoard*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the KTimingBoard is not a valid issuer of this event\n \t (KMESSAGE_T850TIMINGBOARD_IS_INVALID_SOURCE)"},
    {15019, [](KMessage& m) { return m.GenerateEvent(static_cast<KControllerInterfaceBoard*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the KControllerInterfaceBoard is not a valid issuer of this event\n \t (KMESSAGE_KCONTROLLERINTERFACEBOARD_IS_INVALID_SOURCE)"},
    {15021, [](KMessage& m) { return m.GenerateEvent(static_cast<KIOTechAcqDlg*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the KIOTechAcqDlg is not a valid issuer of this event\n \t (KMESSAGE_KIOTECHACQDLG_IS_INVALID_SOURCE)"},
    {15023, [](KMessage& m) { return m.GenerateEvent(static_cast<KIOTechDaq*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the KIOTechDaq is not a valid issuer of this event\n \t (KMESSAGE_KIOTECHDAQ_IS_INVALID_SOURCE)"},
    {15024, [](KMessage& m) { return m.GenerateEvent(static_cast<KRouterService*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the KRouterService is not a valid issuer of this event\n \t (KMESSAGE_KROUTERSERVICE_IS_INVALID_SOURCE)"},
    {15026, [](KMessage& m) { return m.GenerateEvent(static_cast<KRouterHelperProxy*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the KRouterHelperProxy is not a valid issuer of this event\n \t (KMESSAGE_KROUTERHELPERPROXY_IS_INVALID_SOURCE)"},
    {15030, [](KMessage& m) { return m.GenerateEvent(static_cast<KCorvelConfiguration*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the KCorvelConfiguration is not a valid issuer of this event\n \t (KMESSAGE_KCORVELCONFIGURATION_IS_INVALID_SOURCE)"},
    {15032, [](KMessage& m) { return m.GenerateEvent(static_cast<KCorvelConnectionClient*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t a KCorvelConnectionClient is not a valid issuer of this event\n \t (KMESSAGE_KCORVELCONNECTIONCLIENT_IS_INVALID_SOURCE)"},
    {15034, [](KMessage& m) { return m.GenerateEvent(static_cast<KCorvelConnectionServer*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t a KCorvelConnectionServer is not a valid issuer of this event\n \t (KMESSAGE_KCORVELCONNECTIONSERVER_IS_INVALID_SOURCE)"},
    {15037, [](KMessage& m) { return m.GenerateEvent(static_cast<KConnectionToCorvel*>(nullptr)); },
     kUndocumented},
    {15039, [](KMessage& m) { return m.GenerateEvent(static_cast<KProbeConnection*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t a KProbeConnection is not a valid issuer of this event\n \t (KMESSAGE_KPROBECONNECTION_IS_INVALID_SOURCE)"},
    {15060, [](KMessage& m) { return m.GenerateEvent(static_cast<KcmmConfiguration*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t the KcmmConfiguration is not a valid issuer of this event\n \t (KMESSAGE_KCMMCONFIGURATION_IS_INVALID_SOURCE)"},
    {15040, [](KMessage& m) { return m.GenerateEvent(static_cast<KcmmTCPConnectionClient*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t a KcmmTCPConnectionClient is not a valid issuer of this event\n \t (KMESSAGE_KCMMTCPCONNECTIONCLIENT_IS_INVALID_SOURCE)"},
    {15042, [](KMessage& m) { return m.GenerateEvent(static_cast<KcmmTCPConnectionServer*>(nullptr)); },
     "KMessage::GenerateEvent(): Error   \n \t a KcmmTCPConnectionServer is not a valid issuer of this event\n \t (KMESSAGE_KCMMTCPCONNECTIONSERVER_IS_INVALID_SOURCE)"},
    {15048, [](KMessage& m) { return m.GenerateEvent(static_cast<KArchiveKMatStreamedRemoteServerClientConnection*>(nullptr)); },
     "KMessage::GenerateEvent(): Error \n\t a KArchiveKMatStreamedRemoteServerClientConnection is not a valid issuer of this event\n \t (KMESSAGE_KARCHIVEKMASTREAMEDREMOTESERVER_IS_INVALID_SOURCE)"},
    {15049, [](KMessage& m) { return m.GenerateEvent(static_cast<KArchiveKMatStreamedRemoteClient*>(nullptr)); },
     "KMessage::GenerateEvent(): Error \n\t a KArchiveKMatStreamedRemoteClient is not a valid issuer of this event\n \t (KMESSAGE_KARCHIVEKMASTREAMEDREMOTECLIENT_IS_INVALID_SOURCE)"},
    {15057, [](KMessage& m) { return m.GenerateEvent(static_cast<KWAWorker*>(nullptr)); },
     "KMessage::GenerateEvent(): Error \n\t a KWAWorker is not a valid issuer of this event\n \t (KMESSAGE_KWAWORKER_IS_INVALID_SOURCE)"},
    {15000, [](KMessage& m) { return m.ReactToEvent(static_cast<T850Camera*>(nullptr)); },
     "KMessage::ReactToEvent(): Error \n \t the T850Camera is not the valid destination of this message \n \t (KMESSAGE_T850CAMERA_IS_INVALID_DESTINATION)."},
    {15004, [](KMessage& m) { return m.ReactToEvent(static_cast<T850CameraProxy*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the T850CameraProxy is not the valid destination of this message  \n \t (KMESSAGE_T850CAMERAPROXY_IS_INVALID_DESTINATION)."},
    {15001, [](KMessage& m) { return m.ReactToEvent(static_cast<T850Controller*>(nullptr)); },
     "KMessage::ReactToEvent(): Error \n \t the T850Controller is not the valid destination of this message  \n \t (KMESSAGE_T850CONTROLLER_IS_INVALID_DESTINATION)."},
    {15005, [](KMessage& m) { return m.ReactToEvent(static_cast<T850ControllerProxy*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the T850ControllerProxy is not the valid destination of this message  \n \t (KMESSAGE_T850CONTROLLERPROXY_IS_INVALID_DESTINATION)."},
    {15002, [](KMessage& m) { return m.ReactToEvent(static_cast<T850DriverProcess*>(nullptr)); },
     "KMessage::ReactToEvent(): Error \n \t the T850DriverProcess is not the valid destination of this message  \n \t (KMESSAGE_T850DRIVERPROCESS_IS_INVALID_DESTINATION)."},
    {15003, [](KMessage& m) { return m.ReactToEvent(static_cast<KT850DriverNetwork*>(nullptr)); },
     "KMessage::ReactToEvent(): Error \n \t the T850DriverNetwork is not the valid destination of this message  \n \t (KMESSAGE_T850DRIVERNETWORK_IS_INVALID_DESTINATION)."},
    {15007, [](KMessage& m) { return m.ReactToEvent(static_cast<T850DriverProxyServer*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the T850DriverProxyServer is not the valid destination of this message  \n \t (KMESSAGE_T850DRIVERPROXYSERVER_IS_INVALID_DESTINATION)."},
    {15006, [](KMessage& m) { return m.ReactToEvent(static_cast<KT850DriverProxy*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the T850DriverProxy is not the valid destination of this message  \n \t (KMESSAGE_T850DRIVERPROXY_IS_INVALID_DESTINATION)."},
    {15008, [](KMessage& m) { return m.ReactToEvent(static_cast<KTimingBoard*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the KTimingBoard is not the valid destination of this message  \n \t (KMESSAGE_T850TIMINGBOARD_IS_INVALID_DESTINATION)."},
    {15018, [](KMessage& m) { return m.ReactToEvent(static_cast<KControllerInterfaceBoard*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the KControllerInterfaceBoard is not the valid destination of this message  \n \t (KMESSAGE_KCONTROLLERINTERFACEBOARD_IS_INVALID_DESTINATION)."},
    {15020, [](KMessage& m) { return m.ReactToEvent(static_cast<KIOTechAcqDlg*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the KIOTechAcqDlg is not the valid destination of this message  \n \t (KMESSAGE_KIOTECHACQDLG_IS_INVALID_DESTINATION)."},
    {15022, [](KMessage& m) { return m.ReactToEvent(static_cast<KIOTechDaq*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the KIOTechDaq is not the valid destination of this message  \n \t (KMESSAGE_KIOTECHDAQ_IS_INVALID_DESTINATION)."},
    {15025, [](KMessage& m) { return m.ReactToEvent(static_cast<KRouterService*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the PathmonService is not the valid destination of this message  \n \t (KMESSAGE_KROUTERSERVICE_IS_INVALID_DESTINATION)."},
    {15027, [](KMessage& m) { return m.ReactToEvent(static_cast<KRouterHelperProxy*>(nullptr)); },
     "KMessage::ReactToEvent(): Error  \n \t the PathmonHelperProxy is not the valid destination of this message  \n \t (KMESSAGE_KROUTERHELPERPROXY_IS_INVALID_DESTINATION)."},
    {15031, [](KMessage& m) { return m.ReactToEvent(static_cast<KCorvelConfiguration*>(nullptr)); },
     "KMessage::ReactToEvent(): Error   \n \t the KCorvelConfiguration is not a valid destination of this event\n \t (KMESSAGE_KCORVELCONFIGURATION_IS_INVALID_DESTINATION)"},
    {15033, [](KMessage& m) { return m.ReactToEvent(static_cast<KCorvelConnectionClient*>(nullptr)); },
     "KMessage::ReactToEvent(): Error   \n \t a KCorvelConnectionClient is not a valid destination of this event\n \t (KMESSAGE_KCORVELCONNECTIONCLIENT_IS_INVALID_DESTINATION)"},
    {15035, [](KMessage& m) { return m.ReactToEvent(static_cast<KCorvelConnectionServer*>(nullptr)); },
     "KMessage::ReactToEvent(): Error   \n \t a KCorvelConnectionServer is not a valid destination of this event\n \t (KMESSAGE_KCORVELCONNECTIONSERVER_IS_INVALID_DESTINATION)"},
    {15036, [](KMessage& m) { return m.ReactToEvent(static_cast<KConnectionToCorvel*>(nullptr)); },
     kUndocumented},
    {15038, [](KMessage& m) { return m.ReactToEvent(static_cast<KProbeConnection*>(nullptr)); },
     "KMessage::ReactToEvent(): Error   \n \t a KProbeConnection is not a valid destination of this event\n \t (KMESSAGE_KPROBECONNECTION_IS_INVALID_DESTINATION)"},
    {15061, [](KMessage& m) { return m.ReactToEvent(static_cast<KcmmConfiguration*>(nullptr)); },
     "KMessage::ReactToEvent(): Error   \n \t the KcmmConfiguration is not a valid destination of this event\n \t (KMESSAGE_KCMMCONFIGURATION_IS_INVALID_DESTINATION)"},
    {15041, [](KMessage& m) { return m.ReactToEvent(static_cast<KcmmTCPConnectionClient*>(nullptr)); },
     "KMessage::ReactToEvent(): Error   \n \t a KcmmTCPConnectionClient is not a valid destination of this event\n \t (KMESSAGE_KCMMTCPCONNECTIONCLIENT_IS_INVALID_DESTINATION)"},
    {15043, [](KMessage& m) { return m.ReactToEvent(static_cast<KcmmTCPConnectionServer*>(nullptr)); },
     "KMessage::ReactToEvent(): Error   \n \t a KcmmTCPConnectionServer is not a valid destination of this event\n \t (KMESSAGE_KCMMTCPCONNECTIONSERVER_IS_INVALID_DESTINATION)"},
    {15046, [](KMessage& m) { return m.ReactToEvent(static_cast<KArchiveKMatStreamedRemoteServerClientConnection*>(nullptr)); },
     "KMessage::ReactToEvent(): Error \n\t a KArchiveKMatStreamedRemoteServerClientConnection is not a valid destination of this event\n \t (KMESSAGE_KARCHIVEKMATSTREAMEDREMOTESERVERCLIENTCONNECTION_IS_INVALID_DESTINATION)"},
    {15047, [](KMessage& m) { return m.ReactToEvent(static_cast<KArchiveKMatStreamedRemoteClient*>(nullptr)); },
     "KMessage::ReactToEvent(): Error \n\t a KArchiveKMatStreamedRemoteClient is not a valid destination of this event\n \t (KMESSAGE_KARCHIVEKMATSTREAMEDREMOTECLINET_IS_INVALID_DESTINATION)"},
    {15056, [](KMessage& m) { return m.ReactToEvent(static_cast<KWAWorker*>(nullptr)); },
     "KMessage::GenerateEvent(): Error \n\t a KWAWorker is not a valid destination of this event\n \t (KMESSAGE_KWAWORKER_IS_INVALID_DESTINATION)"},
    {15065, [](KMessage& m) { return m.ReactToEvent(static_cast<KDoubleConnectionConnector*>(nullptr)); },
     "KMessage::GenerateEvent(): Error \n\t Recipient is not a valid destination of this event\n \t (KMESSAGE_INVALID_DESTINATION)"},
};

// A message made for the timing board only: it reacts to the board, every other kind refuses.
class KTestBoardReply : public KMessageNBytes {
public:
    using KMessage::ReactToEvent;
    // Overriding one overload hides the inherited ones of the same name, so the using declaration
    // above is needed for calls such as reply.ReactToEvent with a KConnectionToCorvel pointer to
    // compile. The board pointer is left unnamed because it is not looked at, which lets the tests
    // pass null.
    int ReactToEvent(KTimingBoard*) override
    {
        // Counted on entry, so a test can tell a call that arrived here from one that a base
        // overload answered.
        ++reactions;
        return result;
    }
    // Stays unchanged when another kind, or GenerateEvent, is used; the override test relies on
    // that at its end.
    int reactions = 0;
    // Handed back as it is. A test changes it between calls to see that the caller receives the
    // override's own value and not a fixed one.
    int result = 0;
};

}

TEST(MessageDispatch, EveryDefaultOverloadRefusesWithItsCodeAndText)
{
    // One object serves all the rows, so a refusal must not depend on an earlier one having
    // changed the message.
    KMessage message;
    for (const Refusal& r : kRefusals) {
        // Plants an old root and an entry above it before each call. Without them, a refusal that
        // only added to the tree, or that left an old cascade standing, could pass unnoticed.
        KErrorHandler::GetInstance()->SetRootError(99, "earlier");
        KErrorHandler::GetInstance()->SetError(98, "earlier cascade");
        // The call has to come before the tree is examined, since it is the call that replaces the
        // planted errors.
        EXPECT_EQ(r.call(message), r.code);
        const KErrorHandler* tree = KErrorHandler::GetInstance();
        // Index 0 means that only the root is left: the planted code 98 is gone, so the refusal
        // began a new tree instead of adding to the old one.
        EXPECT_EQ(tree->GetLastIndex(), 0) << r.code;
        EXPECT_EQ(tree->GetRootErrorCode(), r.code);
        // For the two unregistered codes this is the fallback text, so those rows check that the
        // code is still reported when there is no wording for it.
        EXPECT_EQ(tree->GetRootErrorText(), r.text) << r.code;
    }
}

TEST(MessageDispatch, RefusalCodesAreRegisteredAsRootErrors)
{
    // Asks the map directly, without provoking an error, so a text that no base overload uses is
    // covered as well.
    KErrorMap* map = KErrorMap::GetInstance();
    // The expected 52 can be rebuilt from the table: 25 GenerateEvent rows and 26 ReactToEvent
    // rows make 51, less the two without a text is 49. Adding 15064, which has a text but no row,
    // gives 50, and the cursor codes 15066 and 15067 complete it. Registering another text between
    // 15000 and 15099 means raising both this total and the one for roots below.
    int registered = 0;
    for (int code = 15000; code < 15100; ++code)
        registered += map->HasText(code);
    // 50 refusal texts and the two body-cursor failures.
    EXPECT_EQ(registered, 52);
    // These two are checked by number because the total alone would not notice if one of them
    // gained a text while another code lost its own.
    EXPECT_EQ(map->HasText(15036), 0);
    EXPECT_EQ(map->HasText(15037), 0);
    // No row of the table returns 15064, so its wording is checked here and nowhere else in these
    // tests.
    EXPECT_EQ(map->GetText(15064),
              "KMessage::GenerateEvent(): Error \n\t Sender is not a valid issuer of this event\n \t (KMESSAGE_INVALID_SOURCE)");

    // Walks the map's list of root entries from its first one, a separate route from the lookup by
    // code used above.
    int root = map->GetFirstRootEntry();
    int rootsInBand = 0;
    // The walk ends when the map hands back 4, so it depends on that entry being reached. Roots of
    // other modules are passed over: the comparison yields 1 inside the band from 15000 to 15099
    // and 0 outside it.
    for (; root != 4; root = map->GetNextRootEntry())
        rootsInBand += root >= 15000 && root < 15100;
    // The same number as the registered texts, so having a text in this band and being listed as a
    // root go together. A text added without its root entry would raise the first total and leave
    // this one behind.
    EXPECT_EQ(rootsInBand, 52);
}

TEST(MessageDispatch, DefaultsLogNothing)
{
    K_REQUIRE_EVENT_LOG();
    KLogger* logger = KLogger::GetInstance();
    // Stops the test here when there is no logger, as the next steps call through the pointer.
    ASSERT_NE(logger, nullptr);
    KMessage message;
    // The logger is shared with whatever ran before, so its count has no fixed starting value and
    // only the difference across the two calls says anything.
    const uint32_t before = logger->GetCount();
    // One overload from each family stands for the rest; the return codes prove that the refusals
    // really took place while the count stayed still.
    EXPECT_EQ(message.GenerateEvent(static_cast<KTimingBoard*>(nullptr)), 15017);
    EXPECT_EQ(message.ReactToEvent(static_cast<KDoubleConnectionConnector*>(nullptr)), 15065);
    EXPECT_EQ(logger->GetCount(), before);
}

TEST(MessageDispatch, OverrideIsReachedThroughTheBaseAndOnlyForItsKind)
{
    KTestBoardReply reply;
    // Calling through the base type makes the choice at run time: overload resolution sees only
    // KMessage, and the virtual call then lands in the subclass.
    KMessage& message = reply;
    // A typed null variable picks the board overload without a cast, and the same variable later
    // selects the board overload of GenerateEvent.
    KTimingBoard* board = nullptr;
    // The base version would have returned 15008 for this kind, so 0 together with the raised
    // counter shows that the override answered.
    EXPECT_EQ(message.ReactToEvent(board), 0);
    EXPECT_EQ(reply.reactions, 1);

    // An arbitrary non-zero value, different from the base code 15008, to show that an error
    // reported by an override reaches the caller unchanged.
    reply.result = 12301;
    EXPECT_EQ(message.ReactToEvent(board), 12301);
    EXPECT_EQ(reply.reactions, 2);

    // The other kinds and the other family keep their refusals, also through the subclass.
    EXPECT_EQ(reply.ReactToEvent(static_cast<KConnectionToCorvel*>(nullptr)), 15036);
    // The call just above went through the subclass type and still ended in the base refusal,
    // including its entry in the error tree, here for a code without a registered text.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), kUndocumented);
    // Same pointer type, other family: overriding ReactToEvent for the board leaves GenerateEvent
    // for the board refusing as before.
    EXPECT_EQ(message.GenerateEvent(board), 15017);
    // Still 2 from the earlier calls, so neither of the last two slipped into the override.
    EXPECT_EQ(reply.reactions, 2);
}

TEST(Message, NumbersAndBodyDefaults)
{
    // The constructor argument is the number being replied to, not the message's own number, which
    // starts at 0. The value 513 needs more than eight bits, so a narrower field would not return
    // it.
    KMessage answer(513);
    EXPECT_EQ(answer.GetReplyToNumber(), 513);
    EXPECT_EQ(answer.GetMessageNumber(), 0);
    // The top of the unsigned 16-bit range; kept in a signed 16-bit field it would come back as
    // -1. The two numbers are then given different values, so setters that touched the same field
    // would be found out.
    answer.SetMessageNumber(65535);
    answer.SetReplyToNumber(0);
    EXPECT_EQ(answer.GetMessageNumber(), 65535);
    EXPECT_EQ(answer.GetReplyToNumber(), 0);
    // The base message has no body, so its length is 0 with nothing having been set up.
    EXPECT_EQ(answer.BodyLength(), 0);

    // Creates the object from its class number, 150, instead of naming the type. The caller has to
    // delete the result, hence the unique_ptr.
    std::unique_ptr<KAnyObject> created(KAnyObject::CreateInstance(150));
    ASSERT_NE(created, nullptr);
    // Establishes the real class before the static_cast on the next line, which does no check of
    // its own.
    EXPECT_STREQ(created->GetClassName(), "KMessage");
    EXPECT_EQ(static_cast<KMessage*>(created.get())->GetReplyToNumber(), 0);
    // Compares addresses: the class record for 150 must point at KAnyObject's own record, which
    // makes KAnyObject the direct base with no class in between.
    EXPECT_EQ(KAnyObject::GetClassInfo(150)->base, &KAnyObject::classInfo);
}

TEST(Message, BaseBodyOperationsAreNotImplemented)
{
    KMessage message;
    // Four bytes give both cursors something to work with, so a refusal cannot be put down to an
    // empty buffer.
    uint8_t bytes[4] = {1, 2, 3, 4};

    KMessageWriter writer(bytes, sizeof bytes);
    // The base class cannot know a body layout, so it returns 1, the same value that the root
    // error code carries after Decode below. A message with a body has to override this.
    EXPECT_EQ(message.Encode(writer), 1);
    // Nothing may reach the buffer before the refusal, or a caller would be left with part of a
    // body.
    EXPECT_EQ(writer.Written(), 0u);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), "Not (yet) Implemented (T850_NOT_IMPLEMENTED)");

    // Reuses the same array, which Encode has left as it was; the values themselves are not looked
    // at.
    KMessageReader reader(bytes, sizeof bytes);
    EXPECT_EQ(message.Decode(reader), 1);
    EXPECT_EQ(reader.Consumed(), 0u);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 1);
    // Encode had already left an error in the tree. Index 0 shows that Decode started a new tree
    // with its own root and did not stack on the earlier one.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetLastIndex(), 0);
}
