// The measuring driver's replies and the configuration service's messages as the client API
// decodes them: each body through the bounded reader into a fresh message of its class, then
// the message's reaction on a driver proxy that has not registered (so nothing is sent).
//
// Input: a byte choosing the class (modulo the table below), then the body. A body that
// decodes must have been read whole by the length the message states (the transport's check),
// and a message with an encoder writes the same bytes again.

#include "api/driver/KT850DriverProxy.h"
#include "fuzz_support.h"
#include "message/KMessage.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"
#include "object/KAnyObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

struct Kind {
    int classNumber;
    bool encodes;  // the client API writes this body too
};

// deviceSettings, Error, ConnectedDevices, serverID, acknowledgement, clearReceiveBuffer,
// Status, bufferSize, numberOfBufferedCycles; the service's acknowledgement, registerWithDriver.
const Kind kKinds[] = {{290, false}, {291, true}, {292, false}, {293, true}, {294, true}, {296, true},
                       {297, false}, {298, true}, {299, true}, {340, true}, {341, true}};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const Kind& kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
    const std::vector<uint8_t> body(data + 1, data + size);

    std::unique_ptr<KMessage> message(dynamic_cast<KMessage*>(KAnyObject::CreateInstance(kind.classNumber)));
    fuzz::Check(message != nullptr, "every reply class is registered");
    KMessageReader reader(body.data(), body.size());
    if (message->Decode(reader) != 0)
        return 0;
    fuzz::Check(reader.Consumed() == message->BodyLength(), "a decoded body states the length it read");

    if (kind.encodes) {
        std::vector<uint8_t> again(message->BodyLength());
        KMessageWriter writer(again.data(), again.size());
        fuzz::Check(message->Encode(writer) == 0, "a decoded body encodes");
        fuzz::Check(writer.Written() == reader.Consumed()
                        && std::equal(again.begin(), again.end(), body.begin()),
                    "a decoded body encodes to the bytes it came from");
    }

    KT850DriverProxy proxy;
    proxy.ReactToEvent(message.get());
    fuzz::Check(proxy.GetControllerState(8) == KT850DriverProxy::kUndefinedState, "no state beyond the eighth");
    fuzz::Check(proxy.GetDetectedDriverList().empty(), "no driver without the proxy's own query");
    return 0;
}
