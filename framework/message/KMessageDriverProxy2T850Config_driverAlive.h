#ifndef KMESSAGEDRIVERPROXY2T850CONFIG_DRIVERALIVE_H
#define KMESSAGEDRIVERPROXY2T850CONFIG_DRIVERALIVE_H

#include "message/KMessageEmpty.h"

// The client API's driver proxy asks the configuration service's group which measuring
// drivers are there; every driver answers with an acknowledgement from its own address.
//
// The probe process and the launcher build the class bare, without behaviour (this
// directory); the client API defines it from this header in its own library (api/driver).
class KMessageDriverProxy2T850Config_driverAlive : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageDriverProxy2T850Config_driverAlive)

public:
    static constexpr int kErrorReactToEvent = 34200;
    static constexpr int kErrorGenerateEvent = 34201;

    // Each answer is awaited this long after the previous one, answers are collected while
    // less than the collecting time has passed since the query went out.
    static constexpr int32_t kAnswerWaitMilliseconds = 2000;
    static constexpr int32_t kCollectingMilliseconds = 10000;

    explicit KMessageDriverProxy2T850Config_driverAlive(uint16_t replyTo = 0);

    // Client API: sends the query on the proxy's configuration connection and collects the
    // answers; 0 when at least one driver answered, otherwise 34201 (above the failed wait's
    // entries, or above the transport's when the query could not be sent). Bare: the default
    // refusal.
    using KMessage::GenerateEvent;
    int GenerateEvent(KT850DriverProxy* proxy) override;
};

#endif
