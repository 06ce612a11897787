#ifndef FAKE_PEER_PROGRAMS_H
#define FAKE_PEER_PROGRAMS_H

// Where the build put the programs of the configuration service and the application PC, for
// framepeer::PeerProgram.

namespace framepeer {

const char* FakeApplicationPcProgram();
const char* FakeConfigServiceProgram();

}

#endif
