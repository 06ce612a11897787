#ifndef FAKE_PEER_PROGRAMS_H
#define FAKE_PEER_PROGRAMS_H

// Where the build put the programs of the configuration service, the application PC and the
// Corvel server, for framepeer::PeerProgram.

namespace framepeer {

const char* FakeApplicationPcProgram();
const char* FakeConfigServiceProgram();
const char* CorvelServerProgram();

}

#endif
