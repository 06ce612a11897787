#ifndef KMESSAGEDRIVER2DRIVERPROXY_STATUS_H
#define KMESSAGEDRIVER2DRIVERPROXY_STATUS_H

#include "message/KMessage.h"

#include <array>
#include <cstdint>

// The states of the measuring driver's controllers and of their cameras: a count n, then n
// pairs (controller state, camera state), 16 bits each.
//
// Pairs beyond the eighth are read past and not kept. A controller state outside 1 to 11 or a
// camera state outside 0 to 11 is kept as 11 (undefined) and fails the decoding with 29700
// once every pair has been read.
class KMessageDriver2DriverProxy_Status : public KMessage {
    K_DECLARE_CLASS(KMessageDriver2DriverProxy_Status)

public:
    static constexpr int kErrorIllegalStatus = 29700;
    static constexpr int kErrorReactToEvent = 29702;
    static constexpr int kKeptPairs = 8;

    explicit KMessageDriver2DriverProxy_Status(uint16_t replyTo = 0);

    // The count as received; states of the first min(n, 8) pairs.
    uint16_t GetNumberOfControllers() const { return count_; }
    int32_t GetControllerState(int index) const;
    int32_t GetCameraState(int index) const;

    uint16_t BodyLength() const override;
    int Decode(KMessageReader& reader) override;

    // The proxy takes the kept states; 0 or 29702.
    using KMessage::ReactToEvent;
    int ReactToEvent(KT850DriverProxy* proxy) override;

private:
    int KeptPairs() const { return count_ < kKeptPairs ? count_ : kKeptPairs; }

    uint16_t count_ = 0;
    std::array<int32_t, kKeptPairs> controllerStates_ {};
    std::array<int32_t, kKeptPairs> cameraStates_ {};
};

#endif
