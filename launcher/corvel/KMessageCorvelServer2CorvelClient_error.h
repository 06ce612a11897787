#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_ERROR_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_ERROR_H

#include "message/KMessageString.h"

// The server reports an error: the text is its error tree in the error string form (code and
// text of each entry from the root on, separated by the byte 0xA7). Body: text.
class KMessageCorvelServer2CorvelClient_error : public KMessageString {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_error)

public:
    KMessageCorvelServer2CorvelClient_error();

    // The server's error becomes the failure of whatever the client was doing: the calling
    // thread's tree is rebuilt from the text and topped with 136602, which is returned always.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;
};

#endif
