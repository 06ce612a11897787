/*
 * Turns a status body into two fixed arrays of states, one for controllers and one for cameras,
 * and passes them to the proxy in one call. Decode fills the arrays, and KeptPairs bounds what the
 * getters and ReactToEvent take from them. The count stays as received, so a body of 10 pairs
 * leaves a count of 10 but 8 stored pairs.
 */
#include "api/driver/KMessageDriver2DriverProxy_Status.h"

#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_Status, 297, KMessage)

namespace {

// 29702 has no text.
const KErrorRegistrar kErrors[] = {
    {29700, "KMessageDriver2DriverProxy_Status::Decode(): Error. \n \t Received an unknown status in the message.\n \t (KMESSAGEDRIVER2DRIVERPROXY_STATUS_RECEIVEDILLEGALSTATUS)", 1},
};

constexpr int32_t kUndefined = KT850DriverProxy::kUndefinedState;
constexpr std::size_t kPairBytes = 4;

}

KMessageDriver2DriverProxy_Status::KMessageDriver2DriverProxy_Status(uint16_t replyTo)
    : KMessage(replyTo)
{
}

int32_t KMessageDriver2DriverProxy_Status::GetControllerState(int index) const
{
    return index >= 0 && index < KeptPairs() ? controllerStates_[index] : kUndefined;
}

int32_t KMessageDriver2DriverProxy_Status::GetCameraState(int index) const
{
    return index >= 0 && index < KeptPairs() ? cameraStates_[index] : kUndefined;
}

uint16_t KMessageDriver2DriverProxy_Status::BodyLength() const
{
    // Counts the pairs that were not kept too: 10 pairs give 2 + 4 * 10 = 42 bytes.
    return ClampBodyLength(2 + kPairBytes * count_);
}

int KMessageDriver2DriverProxy_Status::Decode(KMessageReader& reader)
{
    uint16_t count = 0;
    // Checked before anything is stored, so a body too short for its announced pairs leaves the
    // earlier count and states.
    if (!reader.ReadU16(count) || !reader.Require(count, kPairBytes))
        return reader.Result();
    count_ = count;
    bool recognised = true;
    for (int i = 0; i < count_; ++i) {
        uint16_t controller = 0;
        uint16_t camera = 0;
        reader.ReadU16(controller);
        reader.ReadU16(camera);
        // Skipped only after both values were read, which keeps the reader at the start of the
        // next pair.
        if (i >= kKeptPairs)
            continue;
        // Zero is a camera state but not a controller state: the pair (0, 0) is stored as (11, 0)
        // and fails the decoding.
        const bool controllerKnown = controller >= 1 && controller <= kUndefined;
        const bool cameraKnown = camera <= kUndefined;
        controllerStates_[i] = controllerKnown ? controller : kUndefined;
        cameraStates_[i] = cameraKnown ? camera : kUndefined;
        recognised = recognised && controllerKnown && cameraKnown;
    }
    if (!recognised)
        return K_ROOT_ERROR(kErrorIllegalStatus);
    return reader.Result();
}

int KMessageDriver2DriverProxy_Status::ReactToEvent(KT850DriverProxy* proxy)
{
    if (proxy->SetDeviceStatus(KeptPairs(), controllerStates_.data(), cameraStates_.data()) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
