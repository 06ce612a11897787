// The router service's answers to the proxy, decoded from a body through the bounded reader and,
// once decoded, reacting on a proxy that has opened nothing. A decoded answer measures what it
// read; an error answer leaves the service's tree below its own code.
//
// Input: a byte choosing the class (935, 936, 940 or 943), then the body.

#include "error/KErrorHandler.h"
#include "fuzz_support.h"
#include "launcher/corvel/KRouterHelperProxy.h"
#include "message/KMessage.h"
#include "message/KMessageReader.h"
#include "object/KAnyObject.h"

#include <cstdint>
#include <memory>

namespace {

const int kAnswers[] = {935, 936, 940, 943};
const int kError = 943;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const int classNumber = kAnswers[data[0] % 4];
    const std::unique_ptr<KMessage> message(static_cast<KMessage*>(KAnyObject::CreateInstance(classNumber)));
    fuzz::Check(message != nullptr, "every answer class is registered");

    KMessageReader reader(data + 1, size - 1);
    if (message->Decode(reader) != 0) {
        fuzz::Check(KErrorHandler::GetInstance()->GetRootErrorCode() != 0, "a failed decode leaves its root");
        return 0;
    }
    fuzz::Check(message->BodyLength() == reader.Consumed(), "the body length is what was read");

    KRouterHelperProxy proxy;
    const int reacted = message->ReactToEvent(&proxy);
    if (classNumber == kError) {
        fuzz::Check(reacted == 94301, "an error answer fails with its own code");
        const KErrorHandler* tree = KErrorHandler::GetInstance();
        const int top = tree->GetErrorCodeAt(tree->GetLastIndex());
        fuzz::Check(top == 94301 || top == 2, "its code tops the service's tree (2 when the tree is full)");
    } else {
        fuzz::Check(reacted == 0, "the other answers always succeed");
    }
    fuzz::Check(!proxy.AreSocketsOpen(), "an answer opens nothing");
    return 0;
}
