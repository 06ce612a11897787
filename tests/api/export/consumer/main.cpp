// Uses the installed library through its installed headers and prints what it answers.
#include "KOrvaneAPI.h"

#include <cstdio>

int main()
{
    KOrvaneAPI api;
    std::printf("drivers %d\n", api.GetNumberOfDetectedDrivers());
    std::printf("version %s\n", api.GetSystemInformation()->GetDriverSoftwareVersion().c_str());
    KDataTemperatures none;
    float temperature = 0;
    const int result = none.GetSensorTemperature(&temperature, 0);
    std::printf("temperature %d error %d\n", result, api.GetLastErrorCode());
    return 0;
}
