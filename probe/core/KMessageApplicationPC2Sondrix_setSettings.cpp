#include "probe/core/KMessageApplicationPC2Sondrix_setSettings.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <string>

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_setSettings, 440, KMessage)

namespace {

// 44001 names a sending side the probe process does not have.
const KErrorRegistrar kErrors[] = {
    {44001, "KMessageApplicationPC2Sondrix_setSettings::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_SETSETTINGS_GENERATEEVENT)", 0},
    {44000, "KMessageApplicationPC2Sondrix_setSettings::ReactToEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_SETSETTINGS_REACTTOEVENT)", 0},
};

}

KMessageApplicationPC2Sondrix_setSettings::KMessageApplicationPC2Sondrix_setSettings()
    : KMessageApplicationPC2Sondrix_setSettings(0, 0, 0, 0, 0, 0, 0, 0)
{
}

KMessageApplicationPC2Sondrix_setSettings::KMessageApplicationPC2Sondrix_setSettings(
    int32_t beeperVolume, int32_t buttonPressDelay, int32_t holdTime, int32_t storedSetting,
    int32_t temperatureThreshold, int32_t lifetickRequestPeriod, int32_t lifetickTimeout, uint16_t replyTo)
    : KMessage(replyTo), values_{beeperVolume,         buttonPressDelay,      holdTime,       storedSetting,
                                 temperatureThreshold, lifetickRequestPeriod, lifetickTimeout}
{
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_setSettings::~KMessageApplicationPC2Sondrix_setSettings()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

uint16_t KMessageApplicationPC2Sondrix_setSettings::BodyLength() const
{
    return 4 * kValues;
}

int KMessageApplicationPC2Sondrix_setSettings::Encode(KMessageWriter& writer) const
{
    for (int32_t value : values_)
        writer.WriteI32(value);
    return writer.Result();
}

int KMessageApplicationPC2Sondrix_setSettings::Decode(KMessageReader& reader)
{
    for (int32_t& value : values_)
        reader.ReadI32(value);
    return reader.Result();
}

int KMessageApplicationPC2Sondrix_setSettings::ReactToEvent(KConnectionToCorvel* link)
{
    // The beeper has a probe command for each level and none for any other.
    const int32_t volume = GetBeeperVolume();
    if (volume < kLowestVolume || volume > kHighestVolume)
        return K_ROOT_ERROR_DETAILS(kErrorReactToEvent, "$volume=\"" + std::to_string(volume) + "\"");
    // The link keeps these for every later connection: a period or time-out that is not
    // positive would never ask or never give up, or give up at once, and a time-out not past
    // the period would give up before the PC has been asked.
    const int32_t period = GetLifetickRequestPeriod();
    const int32_t timeout = GetLifetickTimeout();
    if (period <= 0 || timeout <= period)
        return K_ROOT_ERROR_DETAILS(kErrorReactToEvent, "$lifetickRequestPeriod=\"" + std::to_string(period)
                                                            + "\" $lifetickTimeout=\"" + std::to_string(timeout)
                                                            + "\"");
    if (link->SetSettings(values_[0], values_[1], values_[2], values_[3], values_[4], values_[5], values_[6]) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
