// The texts of the local datagram sockets. They are registered in every build, the Windows
// build included, which has no unix-domain sockets and so not the classes themselves.

#include "error/KErrorRegistrar.h"

namespace {

const KErrorRegistrar kLocalDGramErrors[] = {
    {4500, "KSocketLocalDGram::Open() Error  \n\t (KSOCKETLOCALDGRAM_OPEN)", 0},
    {4501, "KSocketLocalDGram::Open() Error  \n\t Socket is already open. (KSOCKETLOCALDGRAM_OPEN_ALREADYOPEN)", 1},
    {4502, "KSocketLocalDGram::Close() Error  \n\t (KSOCKETLOCALDGRAM_CLOSE)", 0},
    {4503, "KSocketLocalDGram::Send() Error  \n\t (KSOCKETLOCALDGRAM_SEND)", 0},
    {4504, "KSocketLocalDGram::Receive() Error  \n\t (KSOCKETLOCALDGRAM_RECEIVE)", 0},
};

// 4601 names the unconnected Open, as the text always has.
const KErrorRegistrar kLocalDGramConnectedErrors[] = {
    {4600, "KSocketLocalDGramConnected::Open() Error  \n\t (KSOCKETLOCALDGRAMCONNECTED_OPEN)", 0},
    {4601, "KSocketLocalDGram::Open() Error  \n\t Failed to connect before timeout. (KSOCKETLOCALDGRAMCONNECTED_OPEN_TIMEOUT)", 1},
    {4602, "KSocketLocalDGramConnected::Send() Error  \n\t (KSOCKETLOCALDGRAMCONNECTED_SEND)", 0},
    {4603, "KSocketLocalDGramConnected::Receive() Error  \n\t (KSOCKETLOCALDGRAMCONNECTED_RECEIVE)", 0},
};

}
