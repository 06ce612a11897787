#ifndef KMESSAGESONDRIX2APPLICATIONPC_ERROR_H
#define KMESSAGESONDRIX2APPLICATIONPC_ERROR_H

#include "message/KMessageString.h"

#include <string>

// The probe process reports a failure: the text is the error string of its error tree, each
// entry's code in decimal, the byte 0xA7 and the entry's text, the entries joined by 0xA7.
class KMessageSondrix2ApplicationPC_error : public KMessageString {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_error)

public:
    static constexpr int kErrorGenerateEvent = 42900;
    static constexpr int kErrorReactToEvent = 42901;
    static constexpr int kSendingPoint = 0;

    KMessageSondrix2ApplicationPC_error();
    KMessageSondrix2ApplicationPC_error(const std::string& errorString, uint16_t replyTo);
    ~KMessageSondrix2ApplicationPC_error() override;

    // Logs the tree's root code as a timing point, then sends the message on the link's
    // command connection; 0 or 42900.
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
