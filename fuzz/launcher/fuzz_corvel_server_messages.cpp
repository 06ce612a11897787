// The Corvel server's messages to the client, decoded from a body through the bounded reader
// and, once decoded, reacting on a stand-in client. A message that decodes measures what it
// read; one that fails leaves its root in the error tree and no document behind.
//
// Input: a byte choosing the class (1364 to 1376), a byte for the client (0 it takes every
// call, otherwise it refuses from that call on), then the body.

#include "error/KErrorHandler.h"
#include "fuzz_support.h"
#include "corvel_fuzz_client.h"
#include "launcher/corvel/KCoreEvent.h"
#include "launcher/corvel/KCorvelResultDocument.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_cycle.h"
#include "message/KMessage.h"
#include "message/KMessageReader.h"
#include "object/KAnyObject.h"

#include <cstdint>
#include <memory>
#include <vector>

// An event class of the fuzzer, so that a notification reaches an event's own decode: a
// 16-bit count and as many bytes.
class KFuzzCorvelEvent : public KCoreEvent {
    K_DECLARE_CLASS(KFuzzCorvelEvent)

public:
    int Decode(KMessageReader& reader) override
    {
        uint16_t count = 0;
        if (!reader.ReadU16(count) || !reader.Require(count))
            return reader.Result();
        bytes_.resize(count);
        reader.ReadBytes(bytes_.data(), count);
        return reader.Result();
    }
    uint16_t GetBodyLength() const override { return static_cast<uint16_t>(2 + bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
};

K_IMPLEMENT_CLASS(KFuzzCorvelEvent, 9301, KCoreEvent)

namespace {

const int kFirstClass = 1364;
const int kClasses = 13;
const int kCycle = 1373;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    fuzz::ClearErrors();
    const int classNumber = kFirstClass + data[0] % kClasses;
    const std::unique_ptr<KMessage> message(static_cast<KMessage*>(KAnyObject::CreateInstance(classNumber)));
    fuzz::Check(message != nullptr, "every server message class is registered");

    KMessageReader reader(data + 2, size - 2);
    if (message->Decode(reader) != 0) {
        fuzz::Check(KErrorHandler::GetInstance()->GetRootErrorCode() != 0, "a failed decode leaves its root");
        if (const auto* document = dynamic_cast<const KCorvelResultDocument*>(message.get()))
            fuzz::Check(document->GetDocument().empty(), "a failed decode hands on no document");
        return 0;
    }
    // The cycle measures by its first row (its own target looks at it).
    if (classNumber != kCycle)
        fuzz::Check(message->BodyLength() == reader.Consumed(), "the body length is what was read");

    FuzzCorvelClient client(data[1]);
    message->ReactToEvent(static_cast<KCorvelConnectionClient*>(&client));
    return 0;
}
