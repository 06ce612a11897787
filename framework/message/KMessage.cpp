/*
 * Gives every message its default answer to every peer: a refusal. A sender or receiver passes
 * itself to GenerateEvent or ReactToEvent, its static pointer type selects the overload, and the
 * virtual call then runs either the message class's override or the version here. Each version
 * here goes through Refuse, which looks up the text for a fixed code, sets it as the root of the
 * error tree and returns the code. The texts enter the registry through the static table, so they
 * are there only once this file's static objects are constructed. The body methods follow the same
 * scheme with code 1.
 */
#include "message/KMessage.h"

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "error/KErrorRegistrar.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"

// Static objects of one source file are initialised in the order of their definitions, so keep
// this line above kErrors. Derived classes name their own number and direct base in the same way,
// as KMessageByte does with 157 and KMessage.
K_IMPLEMENT_CLASS(KMessage, 150, KAnyObject)

namespace {

// Registered after the class: a refusal per peer kind, sender side first. The link to the
// application PC (15036, 15037) has no text and reads as the registry's default.
const KErrorRegistrar kErrors[] = {
    {15009, "KMessage::GenerateEvent(): Error   \n \t the T850Camera is not a valid issuer of this event\n \t (KMESSAGE_T850CAMERA_IS_INVALID_SOURCE)", 1},
    {15013, "KMessage::GenerateEvent(): Error  \n \t the T850CameraProxy is not a valid issuer of this event\n \t (KMESSAGE_T850CAMERAPROXY_IS_INVALID_SOURCE)", 1},
    {15014, "KMessage::GenerateEvent(): Error   \n \t the T850ControllerProxy is not a valid issuer of this event\n \t (KMESSAGE_T850CONTROLLERPROXY_IS_INVALID_SOURCE)", 1},
    {15010, "KMessage::GenerateEvent(): Error  \n \t the T850Controller is not a valid issuer of this event\n \t (KMESSAGE_T850CONTROLLER_IS_INVALID_SOURCE)", 1},
    {15011, "KMessage::GenerateEvent(): Error  \n \t the T850DriverProcess is not a valid issuer of this event\n \t (KMESSAGE_T850DRIVERPROCESS_IS_INVALID_SOURCE)", 1},
    {15012, "KMessage::GenerateEvent(): Error  \n \t the T850DriverNetwork is not a valid issuer of this event\n \t (KMESSAGE_T850DRIVERNETWORK_IS_INVALID_SOURCE)", 1},
    {15016, "KMessage::GenerateEvent(): Error   \n \t the T850DriverProxyServer is not a valid issuer of this event\n \t (KMESSAGE_T850DRIVERPROXYSERVER_IS_INVALID_SOURCE)", 1},
    {15015, "KMessage::GenerateEvent(): Error   \n \t the T850DriverProxy is not a valid issuer of this event\n \t (KMESSAGE_T850DRIVERPROXY_IS_INVALID_SOURCE)", 1},
    {15017, "KMessage::GenerateEvent(): Error   \n \t the KTimingBoard is not a valid issuer of this event\n \t (KMESSAGE_T850TIMINGBOARD_IS_INVALID_SOURCE)", 1},
    {15019, "KMessage::GenerateEvent(): Error   \n \t the KControllerInterfaceBoard is not a valid issuer of this event\n \t (KMESSAGE_KCONTROLLERINTERFACEBOARD_IS_INVALID_SOURCE)", 1},
    {15021, "KMessage::GenerateEvent(): Error   \n \t the KIOTechAcqDlg is not a valid issuer of this event\n \t (KMESSAGE_KIOTECHACQDLG_IS_INVALID_SOURCE)", 1},
    {15023, "KMessage::GenerateEvent(): Error   \n \t the KIOTechDaq is not a valid issuer of this event\n \t (KMESSAGE_KIOTECHDAQ_IS_INVALID_SOURCE)", 1},
    {15024, "KMessage::GenerateEvent(): Error   \n \t the KRouterService is not a valid issuer of this event\n \t (KMESSAGE_KROUTERSERVICE_IS_INVALID_SOURCE)", 1},
    {15026, "KMessage::GenerateEvent(): Error   \n \t the KRouterHelperProxy is not a valid issuer of this event\n \t (KMESSAGE_KROUTERHELPERPROXY_IS_INVALID_SOURCE)", 1},
    {15030, "KMessage::GenerateEvent(): Error   \n \t the KCorvelConfiguration is not a valid issuer of this event\n \t (KMESSAGE_KCORVELCONFIGURATION_IS_INVALID_SOURCE)", 1},
    {15032, "KMessage::GenerateEvent(): Error   \n \t a KCorvelConnectionClient is not a valid issuer of this event\n \t (KMESSAGE_KCORVELCONNECTIONCLIENT_IS_INVALID_SOURCE)", 1},
    {15034, "KMessage::GenerateEvent(): Error   \n \t a KCorvelConnectionServer is not a valid issuer of this event\n \t (KMESSAGE_KCORVELCONNECTIONSERVER_IS_INVALID_SOURCE)", 1},
    {15039, "KMessage::GenerateEvent(): Error   \n \t a KProbeConnection is not a valid issuer of this event\n \t (KMESSAGE_KPROBECONNECTION_IS_INVALID_SOURCE)", 1},
    {15060, "KMessage::GenerateEvent(): Error   \n \t the KcmmConfiguration is not a valid issuer of this event\n \t (KMESSAGE_KCMMCONFIGURATION_IS_INVALID_SOURCE)", 1},
    {15040, "KMessage::GenerateEvent(): Error   \n \t a KcmmTCPConnectionClient is not a valid issuer of this event\n \t (KMESSAGE_KCMMTCPCONNECTIONCLIENT_IS_INVALID_SOURCE)", 1},
    {15042, "KMessage::GenerateEvent(): Error   \n \t a KcmmTCPConnectionServer is not a valid issuer of this event\n \t (KMESSAGE_KCMMTCPCONNECTIONSERVER_IS_INVALID_SOURCE)", 1},
    {15048, "KMessage::GenerateEvent(): Error \n\t a KArchiveKMatStreamedRemoteServerClientConnection is not a valid issuer of this event\n \t (KMESSAGE_KARCHIVEKMASTREAMEDREMOTESERVER_IS_INVALID_SOURCE)", 1},
    {15049, "KMessage::GenerateEvent(): Error \n\t a KArchiveKMatStreamedRemoteClient is not a valid issuer of this event\n \t (KMESSAGE_KARCHIVEKMASTREAMEDREMOTECLIENT_IS_INVALID_SOURCE)", 1},
    {15057, "KMessage::GenerateEvent(): Error \n\t a KWAWorker is not a valid issuer of this event\n \t (KMESSAGE_KWAWORKER_IS_INVALID_SOURCE)", 1},
    {15000, "KMessage::ReactToEvent(): Error \n \t the T850Camera is not the valid destination of this message \n \t (KMESSAGE_T850CAMERA_IS_INVALID_DESTINATION).", 1},
    {15004, "KMessage::ReactToEvent(): Error  \n \t the T850CameraProxy is not the valid destination of this message  \n \t (KMESSAGE_T850CAMERAPROXY_IS_INVALID_DESTINATION).", 1},
    {15001, "KMessage::ReactToEvent(): Error \n \t the T850Controller is not the valid destination of this message  \n \t (KMESSAGE_T850CONTROLLER_IS_INVALID_DESTINATION).", 1},
    {15005, "KMessage::ReactToEvent(): Error  \n \t the T850ControllerProxy is not the valid destination of this message  \n \t (KMESSAGE_T850CONTROLLERPROXY_IS_INVALID_DESTINATION).", 1},
    {15002, "KMessage::ReactToEvent(): Error \n \t the T850DriverProcess is not the valid destination of this message  \n \t (KMESSAGE_T850DRIVERPROCESS_IS_INVALID_DESTINATION).", 1},
    {15003, "KMessage::ReactToEvent(): Error \n \t the T850DriverNetwork is not the valid destination of this message  \n \t (KMESSAGE_T850DRIVERNETWORK_IS_INVALID_DESTINATION).", 1},
    {15007, "KMessage::ReactToEvent(): Error  \n \t the T850DriverProxyServer is not the valid destination of this message  \n \t (KMESSAGE_T850DRIVERPROXYSERVER_IS_INVALID_DESTINATION).", 1},
    {15006, "KMessage::ReactToEvent(): Error  \n \t the T850DriverProxy is not the valid destination of this message  \n \t (KMESSAGE_T850DRIVERPROXY_IS_INVALID_DESTINATION).", 1},
    {15008, "KMessage::ReactToEvent(): Error  \n \t the KTimingBoard is not the valid destination of this message  \n \t (KMESSAGE_T850TIMINGBOARD_IS_INVALID_DESTINATION).", 1},
    {15018, "KMessage::ReactToEvent(): Error  \n \t the KControllerInterfaceBoard is not the valid destination of this message  \n \t (KMESSAGE_KCONTROLLERINTERFACEBOARD_IS_INVALID_DESTINATION).", 1},
    {15020, "KMessage::ReactToEvent(): Error  \n \t the KIOTechAcqDlg is not the valid destination of this message  \n \t (KMESSAGE_KIOTECHACQDLG_IS_INVALID_DESTINATION).", 1},
    {15022, "KMessage::ReactToEvent(): Error  \n \t the KIOTechDaq is not the valid destination of this message  \n \t (KMESSAGE_KIOTECHDAQ_IS_INVALID_DESTINATION).", 1},
    {15025, "KMessage::ReactToEvent(): Error  \n \t the PathmonService is not the valid destination of this message  \n \t (KMESSAGE_KROUTERSERVICE_IS_INVALID_DESTINATION).", 1},
    {15027, "KMessage::ReactToEvent(): Error  \n \t the PathmonHelperProxy is not the valid destination of this message  \n \t (KMESSAGE_KROUTERHELPERPROXY_IS_INVALID_DESTINATION).", 1},
    {15031, "KMessage::ReactToEvent(): Error   \n \t the KCorvelConfiguration is not a valid destination of this event\n \t (KMESSAGE_KCORVELCONFIGURATION_IS_INVALID_DESTINATION)", 1},
    {15033, "KMessage::ReactToEvent(): Error   \n \t a KCorvelConnectionClient is not a valid destination of this event\n \t (KMESSAGE_KCORVELCONNECTIONCLIENT_IS_INVALID_DESTINATION)", 1},
    {15035, "KMessage::ReactToEvent(): Error   \n \t a KCorvelConnectionServer is not a valid destination of this event\n \t (KMESSAGE_KCORVELCONNECTIONSERVER_IS_INVALID_DESTINATION)", 1},
    {15038, "KMessage::ReactToEvent(): Error   \n \t a KProbeConnection is not a valid destination of this event\n \t (KMESSAGE_KPROBECONNECTION_IS_INVALID_DESTINATION)", 1},
    {15061, "KMessage::ReactToEvent(): Error   \n \t the KcmmConfiguration is not a valid destination of this event\n \t (KMESSAGE_KCMMCONFIGURATION_IS_INVALID_DESTINATION)", 1},
    {15041, "KMessage::ReactToEvent(): Error   \n \t a KcmmTCPConnectionClient is not a valid destination of this event\n \t (KMESSAGE_KCMMTCPCONNECTIONCLIENT_IS_INVALID_DESTINATION)", 1},
    {15043, "KMessage::ReactToEvent(): Error   \n \t a KcmmTCPConnectionServer is not a valid destination of this event\n \t (KMESSAGE_KCMMTCPCONNECTIONSERVER_IS_INVALID_DESTINATION)", 1},
    {15046, "KMessage::ReactToEvent(): Error \n\t a KArchiveKMatStreamedRemoteServerClientConnection is not a valid destination of this event\n \t (KMESSAGE_KARCHIVEKMATSTREAMEDREMOTESERVERCLIENTCONNECTION_IS_INVALID_DESTINATION)", 1},
    {15047, "KMessage::ReactToEvent(): Error \n\t a KArchiveKMatStreamedRemoteClient is not a valid destination of this event\n \t (KMESSAGE_KARCHIVEKMATSTREAMEDREMOTECLINET_IS_INVALID_DESTINATION)", 1},
    {15056, "KMessage::GenerateEvent(): Error \n\t a KWAWorker is not a valid destination of this event\n \t (KMESSAGE_KWAWORKER_IS_INVALID_DESTINATION)", 1},
    {15064, "KMessage::GenerateEvent(): Error \n\t Sender is not a valid issuer of this event\n \t (KMESSAGE_INVALID_SOURCE)", 1},
    {15065, "KMessage::GenerateEvent(): Error \n\t Recipient is not a valid destination of this event\n \t (KMESSAGE_INVALID_DESTINATION)", 1},
};

// A refusal only starts the tree; it is the caller that decides whether it is worth a log entry.
int Refuse(int code)
{
    // The text is looked up by number at the moment of refusal, so a code without a row in kErrors
    // still gives a usable error, only with the registry's default text. A new peer kind therefore
    // needs a row above as well as its overload, or its refusal will not name it.
    KErrorHandler::GetInstance()->SetRootError(code, KErrorMap::GetInstance()->GetText(code));
    // The code comes back unchanged, so an overload can return it directly. All codes passed in
    // this file are nonzero, which keeps a refusal distinct from the 0 that means success.
    return code;
}

}

// Nothing is logged at this level. A derived constructor that wants an entry makes it itself,
// because only there does classInfo name the derived class; KMessageConnector2Acceptor_token, for
// example, passes 1424 to LogConstruction.
KMessage::KMessage(uint16_t replyTo)
    : replyTo_(replyTo)
{
}

// The class number has to be a parameter: inside this method classInfo would be KMessage's own,
// and every entry would carry 150 whichever class was being built.
void KMessage::LogConstruction(int16_t classNumber) const
{
    // __LINE__ is expanded here, so the entries of all classes that log through this method show
    // the same line. Tell them apart by class number and by the identity taken from the address of
    // the message.
    KLogger::LogEvent(kLogConstruction, 0, classNumber, __LINE__, KLogger::Identity(this), 0);
}

// A class with a body must override this together with Encode and Decode, and the three must agree
// on the byte count. KMessageByte shows the smallest case: it reports 1, writes one byte and reads
// one byte.
uint16_t KMessage::BodyLength() const
{
    // 0 does not mean that the message can be sent with an empty body, since the Encode beside it
    // still refuses. A message without a body needs a class that overrides Encode and Decode to
    // succeed.
    return 0;
}

// One-way messages also call this by its qualified name to refuse the direction they do not
// support: KMessageAcceptor2Connector_accept::Encode forwards here. Changing the result to success
// would make such a message appear sent although no body was written.
int KMessage::Encode(KMessageWriter&) const
{
    // The code is the same for Encode and Decode, so it does not tell by itself which direction
    // was refused.
    return Refuse(1);
}

// KMessageConnector2Acceptor_manifest::Decode forwards here in the same way. The reader is left
// where it was, so none of the received bytes have been consumed when the refusal returns.
int KMessage::Decode(KMessageReader&)
{
    return Refuse(1);
}

// The parameters stay unnamed because a refusal depends on the pointer's type alone; a null
// pointer of type T850Camera* gets the same answer. Example: a KMessageByte handed to a T850Camera
// finds no override, arrives here, sets the error for 15009 and returns 15009.
int KMessage::GenerateEvent(T850Camera*) { return Refuse(15009); }
int KMessage::GenerateEvent(T850CameraProxy*) { return Refuse(15013); }
// Codes are fixed per peer kind and do not follow the order of the overloads: this one takes 15014
// and the T850Controller below it 15010. Match by type, not by position, when editing.
int KMessage::GenerateEvent(T850ControllerProxy*) { return Refuse(15014); }
int KMessage::GenerateEvent(T850Controller*) { return Refuse(15010); }
int KMessage::GenerateEvent(T850DriverProcess*) { return Refuse(15011); }
int KMessage::GenerateEvent(KT850DriverNetwork*) { return Refuse(15012); }
int KMessage::GenerateEvent(T850DriverProxyServer*) { return Refuse(15016); }
int KMessage::GenerateEvent(KT850DriverProxy*) { return Refuse(15015); }
// From T850Camera to this peer the sender code is the receiver code plus 9, here 15017 against
// 15008. The peers after it follow other patterns, so a code cannot be calculated from its
// counterpart.
int KMessage::GenerateEvent(KTimingBoard*) { return Refuse(15017); }
// From here on the two codes of a peer mostly lie side by side, in either order: this board has
// 15019 as sender and 15018 as receiver, while KRouterService has 15024 and 15025.
int KMessage::GenerateEvent(KControllerInterfaceBoard*) { return Refuse(15019); }
int KMessage::GenerateEvent(KIOTechAcqDlg*) { return Refuse(15021); }
int KMessage::GenerateEvent(KIOTechDaq*) { return Refuse(15023); }
int KMessage::GenerateEvent(KRouterService*) { return Refuse(15024); }
int KMessage::GenerateEvent(KRouterHelperProxy*) { return Refuse(15026); }
int KMessage::GenerateEvent(KCorvelConfiguration*) { return Refuse(15030); }
int KMessage::GenerateEvent(KCorvelConnectionClient*) { return Refuse(15032); }
int KMessage::GenerateEvent(KCorvelConnectionServer*) { return Refuse(15034); }
// The caller still receives 15037 and can test for it, although the text set with it is only the
// registry's default.
int KMessage::GenerateEvent(KConnectionToCorvel*) { return Refuse(15037); }
int KMessage::GenerateEvent(KProbeConnection*) { return Refuse(15039); }
// The number lies apart from those of the two Kcmm connections below, 15040 and 15042; its
// receiver counterpart is 15061.
int KMessage::GenerateEvent(KcmmConfiguration*) { return Refuse(15060); }
int KMessage::GenerateEvent(KcmmTCPConnectionClient*) { return Refuse(15040); }
int KMessage::GenerateEvent(KcmmTCPConnectionServer*) { return Refuse(15042); }
// For the two archive peers the distance is 2: 15048 and 15049 as senders, 15046 and 15047 as
// receivers.
int KMessage::GenerateEvent(KArchiveKMatStreamedRemoteServerClientConnection*) { return Refuse(15048); }
int KMessage::GenerateEvent(KArchiveKMatStreamedRemoteClient*) { return Refuse(15049); }
int KMessage::GenerateEvent(KWAWorker*) { return Refuse(15057); }

// The receiver side works like the sender side but with codes of its own, so the number alone
// tells whether sending or receiving was refused: 15009 for a T850Camera as sender, 15000 as
// receiver. An override of one side leaves the refusal of the other in place.
int KMessage::ReactToEvent(T850Camera*) { return Refuse(15000); }
int KMessage::ReactToEvent(T850CameraProxy*) { return Refuse(15004); }
// The controller and its proxy stand in the opposite order to the sender overloads, so do not copy
// codes across by row.
int KMessage::ReactToEvent(T850Controller*) { return Refuse(15001); }
int KMessage::ReactToEvent(T850ControllerProxy*) { return Refuse(15005); }
int KMessage::ReactToEvent(T850DriverProcess*) { return Refuse(15002); }
int KMessage::ReactToEvent(KT850DriverNetwork*) { return Refuse(15003); }
int KMessage::ReactToEvent(T850DriverProxyServer*) { return Refuse(15007); }
int KMessage::ReactToEvent(KT850DriverProxy*) { return Refuse(15006); }
int KMessage::ReactToEvent(KTimingBoard*) { return Refuse(15008); }
int KMessage::ReactToEvent(KControllerInterfaceBoard*) { return Refuse(15018); }
int KMessage::ReactToEvent(KIOTechAcqDlg*) { return Refuse(15020); }
int KMessage::ReactToEvent(KIOTechDaq*) { return Refuse(15022); }
int KMessage::ReactToEvent(KRouterService*) { return Refuse(15025); }
int KMessage::ReactToEvent(KRouterHelperProxy*) { return Refuse(15027); }
int KMessage::ReactToEvent(KCorvelConfiguration*) { return Refuse(15031); }
int KMessage::ReactToEvent(KCorvelConnectionClient*) { return Refuse(15033); }
int KMessage::ReactToEvent(KCorvelConnectionServer*) { return Refuse(15035); }
// Like its sender counterpart 15037, this code is returned intact but carries the default text.
int KMessage::ReactToEvent(KConnectionToCorvel*) { return Refuse(15036); }
int KMessage::ReactToEvent(KProbeConnection*) { return Refuse(15038); }
int KMessage::ReactToEvent(KcmmConfiguration*) { return Refuse(15061); }
int KMessage::ReactToEvent(KcmmTCPConnectionClient*) { return Refuse(15041); }
int KMessage::ReactToEvent(KcmmTCPConnectionServer*) { return Refuse(15043); }
int KMessage::ReactToEvent(KArchiveKMatStreamedRemoteServerClientConnection*) { return Refuse(15046); }
int KMessage::ReactToEvent(KArchiveKMatStreamedRemoteClient*) { return Refuse(15047); }
int KMessage::ReactToEvent(KWAWorker*) { return Refuse(15056); }
// This peer has an overload on the receiver side only, and its code 15065 has a general text that
// speaks of the recipient without naming the kind. The number identifies the connector only as
// long as no other overload returns it.
int KMessage::ReactToEvent(KDoubleConnectionConnector*) { return Refuse(15065); }
