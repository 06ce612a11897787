#ifndef KSOCKETVARIANT_H
#define KSOCKETVARIANT_H

#include "util/KBuildVariant.h"

// The client API is a library inside other programs and leaves their signal dispositions alone:
// it never ignores SIGPIPE for the whole process (its sends say so each, see
// api/net/KSocketLayer.h). The programs of the other builds ignore it.
constexpr bool kSocketIgnoresBrokenPipe = kBuild != KBuild::Api;


// The launcher counts as this computer's addresses those its host name resolves to, the other
// builds those of their Ethernet interfaces (KSocket::GetLocalIpAddresses).
constexpr bool kSocketLocalAddressesFromHostName = kBuild == KBuild::Launcher;

#endif
