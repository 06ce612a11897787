#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_DUMPLOG_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_DUMPLOG_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageString.h"

// Asks the server to dump its log. Body: text.
class KMessageCorvelClient2CorvelServer_dumpLog : public KCorvelClientMessage<KMessageString> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_dumpLog)

public:
    KMessageCorvelClient2CorvelServer_dumpLog();
};

#endif
