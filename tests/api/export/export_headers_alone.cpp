// Compiled with the exported headers' directory as its only include path: an exported header
// that reaches for a framework header fails to build here.
#include "KData.h"
#include "KData6D.h"
#include "KDataCentroids.h"
#include "KDataPixels.h"
#include "KDataTemperatures.h"
#include "KDataXYZ.h"
#include "KDeviceStateTypes.h"
#include "KOrvaneAPI.h"
#include "KOrvaneAPILaunchClient.h"
#include "KSettings.h"
#include "KSystemInformation.h"

static_assert(sizeof(KSettings) == 40, "the exported layout of KSettings is 40 bytes");
static_assert(sizeof(KSystemInformation) == sizeof(void*), "KSystemInformation holds one pointer");
static_assert(sizeof(KData) == sizeof(void*) && sizeof(KData6D) == sizeof(void*) && sizeof(KDataXYZ) == sizeof(void*),
              "a cycle view holds one pointer");
static_assert(sizeof(KDataCentroids) == sizeof(void*) && sizeof(KDataPixels) == sizeof(void*) &&
                  sizeof(KDataTemperatures) == sizeof(void*),
              "a camera view holds one pointer");
static_assert(sizeof(KControllerState_t) == sizeof(int) && sizeof(KCameraState_t) == sizeof(int),
              "the state enumerations are ints");
