#ifndef KOBJECTVARIANT_H
#define KOBJECTVARIANT_H

#include "util/KBuildVariant.h"

// The class registry's bounds, and the text of the entry a refused notification leaves.
// The client API indexes fewer class numbers and holds one record less.
constexpr int kRegistryClassNumbers = kBuild == KBuild::Api ? 13000 : 15000;
constexpr int kRegistryRecords = kBuild == KBuild::Api ? 599 : 600;

// The client API names the notifying class in the 1001 entry instead of the registered text.
constexpr bool kNotifyTextNamesClass = kBuild == KBuild::Api;

#endif
