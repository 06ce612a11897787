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
#include <cstring>
#include <iostream>

namespace {

// 2606 has no text (the registry's default text stands for it); 2609 is raised by nothing
// that this object is given. 2618 is the connection's end: the daemon closed it, or its stream
// fell out of step and was given up.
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

}

KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(int32_t sendBufferSize, int32_t maximumMessageLength)
    : KNetObject(sendBufferSize, maximumMessageLength, 0, 0)
{
    Connect(serif_connect(kSerifPort));
}

KNetObjectRS232LinuxSerif::KNetObjectRS232LinuxSerif(int32_t sendBufferSize, int32_t maximumMessageLength,
                                                     const std::string& daemonPath)
    : KNetObject(sendBufferSize, maximumMessageLength, 0, 0)
{
    Connect(serif_connect_path(daemonPath.c_str()));
}

void KNetObjectRS232LinuxSerif::Connect(int descriptorOrCode)
{
    // The errno of the failed call, before logging can touch it.
    const std::string systemText = std::strerror(errno);
    KLogger::RegisterTimingPointName(kClassNumber, kSendNumberPoint, "Send() - message serialNumber");
    KLogger::RegisterTimingPointName(kClassNumber, kSendPoint, "Send()");
    KLogger::RegisterTimingPointName(kClassNumber, kReceivePoint, "Receive()");
    KLogger::RegisterTimingPointName(kClassNumber, kConstructorPoint, "KNetObjectRS232LinuxSerif()");
    K_LOG_CONSTRUCTION(kClassNumber, "KNetObjectEtherNetRS232LinuxSerif");

    daemonSocket_ = descriptorOrCode;
    if (descriptorOrCode >= 0) {
        connected_ = true;
        KLogTimingPoint(kClassNumber, kConstructorPoint, 1, this);
        return;
    }

    const std::string reasonLine = "KNetObjectRS232LinuxSerif(): Failed to connect, reason "
                                   + std::to_string(descriptorOrCode) + ":" + systemText;
    switch (descriptorOrCode) {
    case -1:
    case -2:
    case -3:
    case -4: {
        // 2601 to 2604, one per step of making the connection.
        const int code = kErrorConstructor - descriptorOrCode;
        KReportRootWithText(code, TextWithDetail(code, systemText), __LINE__, this);
        std::cout << reasonLine << std::endl;
        break;
    }
    case -5:
        // No accept reply came: the connection was made but the daemon never answered it.
        KReportRootWithText(kErrorConnect, TextWithDetail(kErrorConnect, systemText), __LINE__, this);
        std::cout << reasonLine << std::endl;
        break;
    case -6:
        KReportRootWithText(kErrorVersion, "Failed to connect: incompatible server version", __LINE__, this);
        std::cout << "KNetObjectRS232LinuxSerif(): Failed to connect: incompatible server version " << std::endl;
        break;
    case -7:
        KReportRootWithText(kErrorRefused, "Failed to connect: another client is already connected ", __LINE__, this);
        std::cout << "KNetObjectRS232LinuxSerif(): Failed to connect: another client is already connected " << std::endl;
        break;
    default:
        KReportRootWithText(kErrorUnknown,
                            "Unknown error code " + std::to_string(descriptorOrCode) + ":" + systemText
                                + " (KNETOBJECTRS232LINUXSERIF_UNKNOWN)",
                            __LINE__, this);
        std::cout << "KNetObjectRS232LinuxSerif(): Unknown error code " << descriptorOrCode << "returned" << systemText
                  << std::endl;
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

int KNetObjectRS232LinuxSerif::Send(KMessage* message)
{
    if (message == nullptr)
        return K_ROOT_ERROR(kErrorNullMessage);
    const uint16_t length = message->BodyLength();
    if (length > SERIFMSG_MAXLEN)
        return K_ROOT_ERROR(kErrorBodyTooLong);
    if (stream_.closed) {
        K_ROOT_ERROR(kErrorClosed);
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
    switch (serif_send(daemonSocket_, &record, &stream_)) {
    case 0:
        KLogTimingPoint(kClassNumber, kSendPoint, 1, this);
        return 0;
    case -1:
        K_ROOT_ERROR(kErrorSendWrite);
        return K_CASCADE_ERROR(kErrorSend);
    case -2:
        K_ROOT_ERROR(kErrorSendShortWrite);
        return K_CASCADE_ERROR(kErrorSend);
    case -8:
        return K_ROOT_ERROR(kErrorSendNoAnswer);
    default:
        // No entry of its own below: the tree starts here rather than under an older root.
        return K_ROOT_ERROR(kErrorSend);
    }
}

int KNetObjectRS232LinuxSerif::Receive(KMessage*& message)
{
    KLogTimingPoint(kClassNumber, kReceivePoint, 0, this);
    if (stream_.closed)
        return K_ROOT_ERROR(kErrorClosed);
    serif_msg record {};
    const int result = serif_receive(daemonSocket_, &record, &stream_);
    if (result == -8)
        return K_ROOT_ERROR(kErrorReceiveNoAnswer);
    if (result == -9)
        return K_ROOT_ERROR(kErrorReceiveWait);
    // Any other failure closed the stream: nothing more can come on it.
    if (result < 0)
        return K_ROOT_ERROR(kErrorClosed);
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
