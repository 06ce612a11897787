#include "probe/device/KNetObjectRS232LinuxSerif.h"

#include "error/KErrorMap.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"
#include "probe/device/KMessageTimingBoard2Controller_commandWithData.h"
#include "probe/device/serif.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>

namespace {

// 2606 has no text (the registry's default text stands for it); 2609 is raised by nothing
// that this object is given. 2618 is the connection's end: the daemon closed it, its stream
// fell out of step, it refused a new connection or it answered nothing for too long; the
// entry's text says which, in place of the registered one.
const KErrorRegistrar kErrors[] = {
    {2600, "KNetObjectRS232LinuxSerif::Constructor: error \n\t (KNETOBJECTRS232LINUXSERIF_CONSTRUCTOR)", 0},
    {2601, "KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(): error \n\t serif_connect failed [%s]\n\t (KNETOBJECTRS232LINUXSERIF_SOCKET)", 1},
    {2602, "KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(): error \n\t serif_connect failed [%s]\n\t (KNETOBJECTRS232LINUXSERIF_BIND)", 1},
    {2603, "KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(): error \n\t serif_connect failed [%s]\n\t (KNETOBJECTRS232LINUXSERIF_PERM)", 1},
    {2604, "KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(): error \n\t serif_connect failed [%s]\n\t (KNETOBJECTRS232LINUXSERIF_CONNECT)", 1},
    {2605, "KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(): error \n\t serif_connect failed [%s]\n\t (KNETOBJECTRS232LINUXSERIF_VERSION)", 1},
    {2607, "KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(): error \n\t serif_connect failed [%s]\n\t (KNETOBJECTRS232LINUXSERIF_UNKNOWN)", 1},
    {2608, "KNetObjectRS232LinuxSerif::Send(): error \n\t (KNETOBJECTRS232LINUXSERIF_ERROR_SEND)", 0},
    {2609, "KNetObjectRS232LinuxSerif::Send(KMessage* NULL): error \n\t Null pointer as argument\n\t (KNETOBJECTRS232LINUXSERIF_SEND_NULLOBJECT)", 0},
    {2610, "KNetObjectRS232LinuxSerif::Send(): error \n\t Message body is longer than SERIFMSG_MAXLEN\n\t (KNETOBJECTRS232LINUXSERIF_SEND_MAXIMUM_MESSAGE_LENGTH_EXCEEDED)", 1},
    {2611, "KNetObjectRS232LinuxSerif::Send(): error \n\t serif_send returned -1\n\t (KNETOBJECTRS232LINUXSERIF_SEND_SERIFSENDMIN1)", 1},
    {2612, "KNetObjectRS232LinuxSerif::Send(): error \n\t serif_send returned -2\n\t (KNETOBJECTRS232LINUXSERIF_SEND_SERIFSENDMIN2)", 1},
    {2613, "KNetObjectRS232LinuxSerif::Send(): error \n\t serif_send timed out\n\t (KNETOBJECTRS232LINUXSERIF_SEND_DEAMONNOTRESPONDING)", 1},
    {2614, "KNetObjectRS232LinuxSerif::Receive(): error in serif_receive(): \n\terror using select \n\t (KNETOBJECTRS232LINUXSERIF_RECEIVE)", 0},
    {2615, "KNetObjectRS232LinuxSerif::Receive(): error in serif_receive(): \n\t dynamic cast failed. \n \t (KNETOBJECTRS232LINUXSERIF_RECEIVE_DYNAMIC_CAST_FAILED)", 1},
    {2616, "KNetObjectRS232LinuxSerif::Receive(): error in serif_receive(): \n\t error using select \n\t (KNETOBJECTRS232SERIFLINUX_RECEIVE_SELECT)", 1},
    {2617, "KNetObjectRS232LinuxSerif::Receive(): error in serif_receive(): \n\t deamon is not responding in time\n\t (KNETOBJECTRS232SERIFLINUX_RECEIVE_DEAMONNOTRESPONDING)", 1},
    {2618, "KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(): error \n\t serif_connect failed [socket already closed]\n\t (KNETOBJECTRS232LINUXSERIF_CLOSED)", 1},
};

const int kSendNumberPoint = 0;
const int kSendPoint = 1;
const int kReceivePoint = 2;
const int kConstructorPoint = 3;
const int kConnectAnewPoint = 4;

const int kSerifPort = 1;

// The registered text with its "%s" replaced by the detail.
std::string TextWithDetail(int code, const std::string& detail)
{
    std::string text = KErrorMap::GetInstance()->GetText(code);
    const std::size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, detail);
    return text;
}

// Milliseconds as seconds with one decimal: "1.2 s".
std::string Seconds(int milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", milliseconds / 1000.0);
    return text;
}

// Why a connect failed, in words, from serif_connect's result and the errno it left.
std::string ConnectFailure(int result, const std::string& systemText)
{
    switch (result) {
    case -5:
        return "no accept reply came";
    case -6:
        return "the accept reply was short";
    case -7:
        return "the daemon refused it";
    default:
        return "serif_connect returned " + std::to_string(result) + " (" + systemText + ")";
    }
}

}

KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(int32_t sendBufferSize, int32_t maximumMessageLength)
    : KNetObjectRS232LinuxSerif(sendBufferSize, maximumMessageLength, serif_daemon_path(kSerifPort))
{
}

KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(int32_t sendBufferSize, int32_t maximumMessageLength,
                                                     const std::string& daemonPath, const KClock& clock)
    : KNetObject(sendBufferSize, maximumMessageLength, 0, 0), daemonPath_(daemonPath)
{
    stream_.clock = &clock;
    Connect(serif_connect_path(daemonPath.c_str(), &clock));
}

void KNetObjectRS232LinuxSerif::Connect(int descriptorOrCode)
{
    // The errno of the failed call, before logging can touch it.
    const std::string systemText = std::strerror(errno);
    KLogger::RegisterTimingPointName(kClassNumber, kSendNumberPoint, "Send() - message serialNumber");
    KLogger::RegisterTimingPointName(kClassNumber, kSendPoint, "Send()");
    KLogger::RegisterTimingPointName(kClassNumber, kReceivePoint, "Receive()");
    KLogger::RegisterTimingPointName(kClassNumber, kConstructorPoint, "KNetObjectRS232LinuxSerif()");
    KLogger::RegisterTimingPointName(kClassNumber, kConnectAnewPoint, "Connect() anew");
    K_LOG_CONSTRUCTION(kClassNumber, "KNetObjectEtherNetRS232LinuxSerif");

    daemonSocket_ = descriptorOrCode;
    if (descriptorOrCode >= 0) {
        connected_ = true;
        answered_ = Clock().Now();
        KLogTimingPoint(kClassNumber, kConstructorPoint, 1, this);
        return;
    }

    // Nothing is written to the output here: the probe process tries again every second while
    // the daemon is away, and its own line of the failure, which carries this root's text, is
    // bounded (KProbeMetaCommunicatorTMB::ConnectToProbe).
    switch (descriptorOrCode) {
    case -1:
    case -2:
    case -3:
    case -4: {
        // 2601 to 2604, one per step of making the connection.
        const int code = kErrorConstructor - descriptorOrCode;
        KReportRootWithText(code, TextWithDetail(code, systemText), __LINE__, this);
        break;
    }
    case -5:
        // No accept reply came: the connection was made but the daemon never answered it.
        KReportRootWithText(kErrorConnect, TextWithDetail(kErrorConnect, systemText), __LINE__, this);
        break;
    case -6:
        KReportRootWithText(kErrorVersion, "Failed to connect: incompatible server version", __LINE__, this);
        break;
    case -7:
        KReportRootWithText(kErrorRefused, "Failed to connect: another client is already connected ", __LINE__, this);
        break;
    default:
        KReportRootWithText(kErrorUnknown,
                            "Unknown error code " + std::to_string(descriptorOrCode) + ":" + systemText
                                + " (KNETOBJECTRS232LINUXSERIF_UNKNOWN)",
                            __LINE__, this);
        break;
    }
    connected_ = false;
    K_CASCADE_ERROR(kErrorConstructor);
}

KNetObjectRS232LinuxSerif::~KNetObjectRS232LinuxSerif()
{
    if (daemonSocket_ >= 0)
        serif_close(daemonSocket_);
    K_LOG_DESTRUCTION(kClassNumber);
}

void KNetObjectRS232LinuxSerif::AfterCall(int result)
{
    if (result == 0) {
        answered_ = Clock().Now();
        return;
    }
    // A call whose wait ran out: the daemon may have answered no call for too long.
    const int silentMs = Clock().ElapsedSince(answered_);
    if ((result == -8 || result == -9) && silentMs > kUselessMilliseconds) {
        Lose("the daemon answered no call in time for " + Seconds(silentMs));
        return;
    }
    if (!stream_.closed)
        return;
    if (stream_.given_up_ms > 0) {
        ConnectAnew();
        return;
    }
    Lose(stream_.closed_reason != nullptr ? stream_.closed_reason : "the stream fell out of step");
}

void KNetObjectRS232LinuxSerif::ConnectAnew()
{
    const int givenUpMs = stream_.given_up_ms;
    KLogTimingPoint(kClassNumber, kConnectAnewPoint, givenUpMs, this);
    serif_close(daemonSocket_);
    const int descriptor = serif_connect_path(daemonPath_.c_str(), &Clock());
    const std::string systemText = std::strerror(errno);
    daemonSocket_ = descriptor;
    if (descriptor < 0) {
        Lose(std::string("calls went without their own answer for ") + Seconds(givenUpMs)
             + " although the daemon answered, and connecting anew failed: " + ConnectFailure(descriptor, systemText));
        return;
    }
    // The daemon takes it for a new client: it owes nothing, and it counts the messages from
    // the first again. The board's messages that came late on the old one are still to be
    // handed over; the numbers they answer were the old one's, which the new one gives again.
    serif_stream fresh;
    fresh.clock = stream_.clock;
    fresh.late_messages.swap(stream_.late_messages);
    for (serif_msg& kept : fresh.late_messages)
        kept.reply_id = 0;
    stream_ = std::move(fresh);
    RestartMessageNumbers();
    ++connectionNumber_;
}

void KNetObjectRS232LinuxSerif::Lose(const std::string& reason)
{
    lost_ = true;
    lostReason_ = reason;
    stream_.late_messages.clear();
    if (!stream_.closed && daemonSocket_ >= 0) {
        // Nothing more is read from it: its owed answers stay unread.
        shutdown(daemonSocket_, SHUT_RDWR);
        stream_.closed = true;
    }
}

int KNetObjectRS232LinuxSerif::ReportLost(const char* method)
{
    return KReportRootWithText(kErrorClosed,
                               std::string("KNetObjectRS232LinuxSerif::") + method
                                   + "(): error \n\t the daemon's connection is lost: " + lostReason_
                                   + "\n\t (KNETOBJECTRS232LINUXSERIF_CLOSED)",
                               __LINE__, this);
}

int KNetObjectRS232LinuxSerif::Send(KMessage* message)
{
    if (message == nullptr)
        return K_ROOT_ERROR(kErrorNullMessage);
    const uint16_t length = message->BodyLength();
    if (length > SERIFMSG_MAXLEN)
        return K_ROOT_ERROR(kErrorBodyTooLong);
    if (lost_) {
        ReportLost("Send");
        return K_CASCADE_ERROR(kErrorSend);
    }

    const uint16_t number = GetNextMessageNumber();
    message->SetMessageNumber(number);
    KLogTimingPoint(kClassNumber, kSendNumberPoint, number, this);

    serif_msg record {};
    record.msg_id = number;
    record.reply_id = message->GetReplyToNumber();
    record.reserved = 0;
    record.length = length;
    KMessageWriter writer(record.data, length);
    if (message->Encode(writer) != 0)
        return K_CASCADE_ERROR(kErrorSend);
    if (writer.Written() != length)
        return K_ROOT_ERROR(kErrorSend);

    KLogTimingPoint(kClassNumber, kSendPoint, 0, this);
    const int result = serif_send(daemonSocket_, &record, &stream_);
    AfterCall(result);
    switch (result) {
    case 0:
        KLogTimingPoint(kClassNumber, kSendPoint, 1, this);
        return 0;
    case -1:
        // The entry says what happened to the connection, where it is known.
        KReportRootWithDetails(kErrorSendWrite, lostReason_, __LINE__, this);
        return K_CASCADE_ERROR(kErrorSend);
    case -2:
        KReportRootWithDetails(kErrorSendShortWrite, lostReason_, __LINE__, this);
        return K_CASCADE_ERROR(kErrorSend);
    case -8:
        return K_ROOT_ERROR(kErrorSendNoAnswer);
    default:
        // No entry of its own below: the tree starts here rather than under an older root.
        if (lost_)
            return KReportRootWithDetails(kErrorSend, lostReason_, __LINE__, this);
        return K_ROOT_ERROR(kErrorSend);
    }
}

int KNetObjectRS232LinuxSerif::Receive(KMessage*& message)
{
    KLogTimingPoint(kClassNumber, kReceivePoint, 0, this);
    if (lost_)
        return ReportLost("Receive");
    serif_msg record {};
    if (stream_.late_messages.empty()) {
        const int result = serif_receive(daemonSocket_, &record, &stream_);
        AfterCall(result);
        // A board message that came late on the way goes ahead of the poll's own, which waits
        // behind it; one there makes up for a poll left unanswered.
        if (!lost_ && !stream_.late_messages.empty() && (result == 0 || result == -8 || result == -9)) {
            if (result == 0 && record.msg_id != 0)
                stream_.late_messages.push_back(record);
            record = stream_.late_messages.front();
            stream_.late_messages.pop_front();
        } else if (result == -8) {
            return K_ROOT_ERROR(kErrorReceiveNoAnswer);
        } else if (result == -9) {
            return K_ROOT_ERROR(kErrorReceiveWait);
        } else if (result < 0) {
            // Any other failure closed the stream: nothing more can come on it.
            return ReportLost("Receive");
        }
    } else {
        record = stream_.late_messages.front();
        stream_.late_messages.pop_front();
    }
    if (record.msg_id == 0)
        return 0;

    KLogTimingPoint(kClassNumber, kReceivePoint, 1, this);
    if (message == nullptr)
        message = new KMessageTimingBoard2Controller_commandWithData();
    auto* answer = dynamic_cast<KMessageTimingBoard2Controller_commandWithData*>(message);
    if (answer == nullptr)
        return K_ROOT_ERROR(kErrorReceiveWrongClass);

    const uint16_t length = static_cast<uint16_t>(record.length);
    answer->SetLength(length);
    answer->SetMessageNumber(static_cast<uint16_t>(record.msg_id));
    answer->SetReplyToNumber(static_cast<uint16_t>(record.reply_id));
    KMessageReader reader(record.data, length);
    if (answer->Decode(reader) != 0)
        return K_CASCADE_ERROR(kErrorReceive);
    return 0;
}

int KNetObjectRS232LinuxSerif::WaitForIncomingData(bool& ready)
{
    ready = false;
    return 1;
}
