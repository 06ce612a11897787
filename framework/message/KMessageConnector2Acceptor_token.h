#ifndef KMESSAGECONNECTOR2ACCEPTOR_TOKEN_H
#define KMESSAGECONNECTOR2ACCEPTOR_TOKEN_H

#include "message/KMessageUnsignedShort.h"

// The first message on the secondary connection: the token of the accept, by which the
// acceptor pairs the two connections.
class KMessageConnector2Acceptor_token : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageConnector2Acceptor_token)

public:
    explicit KMessageConnector2Acceptor_token(uint16_t token = 0);
};

#endif
