#ifndef KLOGVARIANT_H
#define KLOGVARIANT_H

#include "util/KBuildVariant.h"

// Only the probe process keeps an event log. The client API registers the logger's error
// texts except those of the text dump; the launcher registers none.
constexpr bool kKeepsEventLog = kBuild == KBuild::Probe;
constexpr bool kRegistersLoggerTexts = kBuild != KBuild::Launcher;
constexpr bool kRegistersTextDumpTexts = kBuild == KBuild::Probe;

#endif
