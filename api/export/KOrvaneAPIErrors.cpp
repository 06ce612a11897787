/*
 * Ties each error code of the exported classes to its message text, in one table of registrar
 * entries. Nothing here reads the table by name; building its entries is all this code does.
 */
#include "api/export/KOrvaneAPIErrors.h"

#include "error/KErrorRegistrar.h"

namespace {

// The name in parentheses that closes each text spells the code's constant in capitals, so
// renaming a constant means changing its text too.
const KErrorRegistrar kErrors[] = {
    {kErrorOrvaneAPIInitialiseNoCameraSettings,
     "KOrvaneAPI::Initialise() Error \n\t Missing camera settings. Load settings from file \n\t or another "
     "application should initialize the system first. \n\t (ORVANEAPI_INITIALISE_NOCAMERASETTINGS)",
     1},
    {kErrorOrvaneAPIInitialiseNoCycleSettings,
     "KOrvaneAPI::Initialise() Error \n\t Missing cycle settings. Use SetSettings() first \n\t or another "
     "application should initialize the system first. \n\t (ORVANEAPI_INITIALISE_NOCYCLESETTINGS)",
     1},
    {kErrorOrvaneAPISaveSettingsNoSettings,
     "KOrvaneAPI::SaveSettings() Error \n\t Missing cycle settings. No settings to save. \n\t "
     "(ORVANEAPI_SAVESETTINGS_NOSETTINGS)",
     1},
    {kErrorOrvaneAPIInvalidArgument,
     "KOrvaneAPI Error \n\t Invalid argument specified. Probably NULL pointer where object was expected. \n\t "
     "(ORVANEAPI_INVALID_ARGUMENT)",
     1},
    {kErrorOrvaneAPIDriverListNeedsUpdate,
     "KOrvaneAPI::GetDetectedDriverList() Error \n\t Size mismatch between number of detected drivers and the "
     "list. \n\t (ORVANEAPI_DRIVERLIST_NEEDS_UPDATE)",
     1},
};

}
