#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_DUMPLOG_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_DUMPLOG_H

#include "message/KMessageString.h"

#include <string>

// The application PC orders the event log written into a directory, as "Sondrix.log" appended
// to the text without a separator; the probe process ends after the dump.
//
// Body: the directory text.
class KMessageApplicationPC2Sondrix_dumpLog : public KMessageString {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_dumpLog)

public:
    static constexpr int kErrorGenerateEvent = 44200;
    static constexpr int kErrorReactToEvent = 44201;

    KMessageApplicationPC2Sondrix_dumpLog();
    KMessageApplicationPC2Sondrix_dumpLog(const std::string& directory, uint16_t replyTo);
    ~KMessageApplicationPC2Sondrix_dumpLog() override;

    // The link's DumpLog with the directory, which ends the process; 44201 over the link's
    // entries should the link come back with a failure.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;
};

#endif
