// Compiled with the exported headers' directory as its only include path: an exported header
// that reaches for a framework header fails to build here.
#include "KSettings.h"
#include "KSystemInformation.h"

static_assert(sizeof(KSettings) == 40, "the exported layout of KSettings is 40 bytes");
static_assert(sizeof(KSystemInformation) == sizeof(void*), "KSystemInformation holds one pointer");
