#ifndef KNETVARIANT_H
#define KNETVARIANT_H

#include "util/KBuildVariant.h"

// A message event handler waiting for a reply polls its connection without pause in the
// probe process, where the reply is wanted as soon as its bytes are there (the pause of 0 ms
// only yields the processor); the Windows deliverables sleep 1 ms between empty polls.
constexpr int kReplyWaitPauseMilliseconds = kBuild == KBuild::Probe ? 0 : 1;

#endif
