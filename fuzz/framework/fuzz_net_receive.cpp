// The receive path of the network objects over a stand-in socket layer: framing, creation by
// class number, decoding through the bounded reader, each message's reactions on the
// double-connection connector and on the probe link, and the message sent on again.
//
// Input: a flags byte (bit 0 datagrams, bit 1 non-blocking, bit 2 into pre-allocated
// messages, bit 3 framed here), a byte giving the size of each read, then the bytes. Framed
// here, the bytes are records (class index, two reply-to bytes, body length, body) that become
// messages of registered message classes with headers that fit, so that every class is
// reached whatever the framing.

#include "connector/KDoubleConnectionConnector.h"
#include "fuzz_support.h"
#include "message/KMessage.h"
#include "message/KMessageRemote2CorvelConfig_echoRequest.h"
#include "net/KNetObjectEthernet.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "net/KRouterHelperBase.h"
#include "object/KAnyObject.h"
#include "socket/KSocketError.h"
#include "standin_link.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kMessageClassNumber = 150;
const int32_t kMaximumMessageLength = 4096;

// Hands out the input as the socket would: a stream in reads of the given size, or datagrams
// of that size cut to the room the caller offers. Whatever is sent is taken whole.
class StandInNetObject : public KNetObjectEthernet {
public:
    StandInNetObject(const std::string& bytes, std::size_t readSize, bool datagrams, bool nonBlocking)
        : KNetObjectEthernet(kMaximumMessageLength, kMaximumMessageLength, "127.0.0.1", 0, nonBlocking, false, 0, 0,
                             0, 0),
          bytes_(bytes),
          readSize_(readSize == 0 ? bytes.size() : readSize),
          datagrams_(datagrams)
    {
    }

    int WaitForIncomingData(bool& ready) override
    {
        ready = at_ < bytes_.size() || !datagrams_;
        return 0;
    }

    int Send_interfaceFunction(const uint8_t*, int length, int& sent) override
    {
        sent = length;
        return 0;
    }

    int Receive_interfaceFunction(uint8_t* buffer, int length, int& received) override
    {
        received = 0;
        if (at_ >= bytes_.size())
            return datagrams_ ? kSocketErrorWouldBlock : 0;  // a stream ends as a closed connection
        const std::size_t piece = std::min(readSize_, bytes_.size() - at_);
        const std::size_t taken = std::min(piece, static_cast<std::size_t>(length));
        std::copy_n(bytes_.data() + at_, taken, buffer);
        // A datagram longer than the room is cut; its rest is lost.
        at_ += datagrams_ ? piece : taken;
        received = static_cast<int>(taken);
        return 0;
    }

    KSocket* GetSocket() const override { return nullptr; }
    bool Exhausted() const { return at_ >= bytes_.size(); }

protected:
    bool KeepsDatagramBoundaries() const override { return datagrams_; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    std::size_t readSize_;
    bool datagrams_;
};

// Routes are only recorded.
class RecordingRouter : public KRouterHelperBase {
public:
    int UpdateLANnetworkGateway() override { return 0; }
    int TestNetworkConnection() override { return 0; }
    int AddRoute(const std::string&) override { return 0; }
    int AddRoute(const std::string&, const std::string&) override { return 0; }
    int DeleteRoute(const std::string&) override { return 0; }
    int DeleteRoutes() override { return 0; }
};

class Connector : public KDoubleConnectionConnector {
public:
    explicit Connector(KMessage* scan)
        : KDoubleConnectionConnector("224.0.0.1", 1, "224.0.0.1", scan, 1, 2, 0, 0, 0, 1024, 1024, 1024, 1024, 0, 0,
                                     0, 0, std::unique_ptr<KRouterHelperBase>(new RecordingRouter))
    {
    }
    int IsSuitable(const std::string&, bool& suitable, uint32_t&, std::string&, std::string&) override
    {
        suitable = false;
        return 0;
    }
    int TransferDoubleConnection(const std::string&, const std::string&, std::unique_ptr<KNetObjectEthernetTCP>,
                                 std::unique_ptr<KNetObjectEthernetTCP>) override
    {
        return 0;
    }
};

// Every registered message class, concrete ones only.
const std::vector<int16_t>& MessageClasses()
{
    static const std::vector<int16_t> classes = [] {
        std::vector<int16_t> found;
        for (int n = 0; n <= 0x7FFF; ++n) {
            const KClassInfo* info = KAnyObject::GetClassInfo(n);
            if (info && info->prototype && KAnyObject::IsKindOf(n, kMessageClassNumber))
                found.push_back(static_cast<int16_t>(n));
        }
        return found;
    }();
    return classes;
}

void PutWord(std::string& out, uint16_t value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// Records into framed messages of registered classes.
std::string Frame(const uint8_t* data, std::size_t size)
{
    const std::vector<int16_t>& classes = MessageClasses();
    std::string out;
    std::size_t at = 0;
    uint16_t number = 2;
    while (at + 4 <= size && !classes.empty()) {
        const int16_t classNumber = classes[data[at] % classes.size()];
        const uint16_t replyTo = static_cast<uint16_t>(data[at + 1] | data[at + 2] << 8);
        const std::size_t length = std::min<std::size_t>(data[at + 3], size - at - 4);
        PutWord(out, static_cast<uint16_t>(length + KNetObject::kHeaderLength));
        PutWord(out, static_cast<uint16_t>(classNumber));
        PutWord(out, number++);
        PutWord(out, replyTo);
        out.append(reinterpret_cast<const char*>(data + at + 4), length);
        at += 4 + length;
    }
    return out;
}

void React(KMessage* message, Connector& connector, fuzz::StandInLink& link, StandInNetObject& object)
{
    message->ReactToEvent(&connector);
    link.NoteDriverAliveSent(message->GetReplyToNumber());
    link.ReactToEvent(message);
    // What was decoded goes out again through the sending half of the framing.
    object.Send(message);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    fuzz::ClearErrors();
    const uint8_t flags = data[0];
    const bool datagrams = flags & 1;
    const bool nonBlocking = flags & 2;
    const bool preallocated = flags & 4;
    const bool framedHere = flags & 8;
    const std::string bytes = framedHere ? Frame(data + 2, size - 2)
                                         : std::string(reinterpret_cast<const char*>(data + 2), size - 2);
    StandInNetObject object(bytes, data[1], datagrams, nonBlocking);

    KMessageRemote2CorvelConfig_echoRequest scan;
    scan.SetMessageNumber(2);
    Connector connector(&scan);
    fuzz::StandInLink link;

    // Messages of every class, to be decoded in place.
    std::vector<std::unique_ptr<KMessage>> owned;
    std::vector<KMessage*> given;
    if (preallocated) {
        for (int16_t n : MessageClasses()) {
            owned.emplace_back(static_cast<KMessage*>(KAnyObject::CreateInstance(n)));
            given.push_back(owned.back().get());
        }
    }

    // Each call takes at most one message; a stream that has ended or a refused framing ends
    // the loop, which never runs longer than the input can feed.
    for (std::size_t calls = 0; calls <= bytes.size() + 1; ++calls) {
        int result;
        bool got = false;
        if (preallocated) {
            uint32_t index = KNetObjectEthernet::kNoIndex;
            result = object.Receive(given, index);
            got = result == 0 && index != KNetObjectEthernet::kNoIndex;
            if (got)
                React(given[index], connector, link, object);
        } else {
            KMessage* message = nullptr;
            result = object.Receive(message);
            std::unique_ptr<KMessage> received(message);
            got = result == 0 && message;
            if (got)
                React(message, connector, link, object);
        }
        if (result == KNetObjectEthernet::kErrorClosedByPeer || result == KNetObjectEthernet::kErrorNotPreallocated)
            break;
        if (!got && object.Exhausted())
            break;
    }
    return 0;
}
