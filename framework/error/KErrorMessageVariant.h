#ifndef KERRORMESSAGEVARIANT_H
#define KERRORMESSAGEVARIANT_H

#include "util/KBuildVariant.h"

// Where each deliverable finds its user message table: "ErrorMap.csv" beside the executable,
// unless a configuration file there names another table in its first line. Only the client API
// has such a file; the probe process names none, and the launcher's name is a single blank,
// which names no file.
constexpr const char* kErrorMapFileName = "ErrorMap.csv";
constexpr const char* kErrorMapConfigFile = kBuild == KBuild::Api        ? "./settings/CorvelAPIErrorMap.cfg"
                                            : kBuild == KBuild::Launcher ? " "
                                                                         : "";

// A relative table name from the configuration file counts from the executable's directory in
// the client API, and from the configuration file's own directory elsewhere.
constexpr bool kErrorMapNameFromExecutableDirectory = kBuild == KBuild::Api;

#endif
