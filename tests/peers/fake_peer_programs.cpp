/*
 * Hands out program paths through K_ names the header doesn't declare; the build must define them.
 */
#include "peers/fake_peer_programs.h"

namespace framepeer {

const char* FakeApplicationPcProgram()
{
    return K_FAKE_APPLICATION_PC;
}

const char* FakeConfigServiceProgram()
{
    return K_FAKE_CONFIG_SERVICE;
}

const char* CorvelServerProgram()
{
    return K_CORVEL_SERVER;
}

}
