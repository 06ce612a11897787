#ifndef KCORVELCLIENTINFO_H
#define KCORVELCLIENTINFO_H

#include "object/KAnyObject.h"

#include <string>

// What a Corvel client application tells the server about itself in the handshake: which
// application it is, its name and version, what it intends to do, and the version and
// address of the client library. It stores itself under six keys, in this order:
//   ApplicationIdentifier (int), ApplicationDisplayName, ApplicationVersion (texts),
//   ApplicationIntent (int), ClientVersion, ClientIpAddress (texts)
// A read stops at the first key that fails (134100) and a write at the first that cannot be
// written (134101), each above the archive's own entries; the fields before it are changed.
class KCorvelClientInfo : public KAnyObject {
    K_DECLARE_CLASS(KCorvelClientInfo)

public:
    // The intents a client may declare; 0 is none, and reading turns any other value into 0.
    enum Intent { kNoIntent = 0, kFirstIntent = 1, kLastIntent = 4 };

    // Identifier 0, names "Undefined", no intent, empty client version and address.
    KCorvelClientInfo();
    // Stores the values as they are, the intent too.
    KCorvelClientInfo(int applicationIdentifier, const std::string& applicationDisplayName,
                      const std::string& applicationVersion, int applicationIntent, const std::string& clientVersion,
                      const std::string& clientIpAddress);

    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    int GetApplicationIdentifier() const { return applicationIdentifier_; }
    const std::string& GetApplicationDisplayName() const { return applicationDisplayName_; }
    const std::string& GetApplicationVersion() const { return applicationVersion_; }
    int GetApplicationIntent() const { return applicationIntent_; }
    const std::string& GetClientVersion() const { return clientVersion_; }
    const std::string& GetClientIpAddress() const { return clientIpAddress_; }

    static const int kErrorReadObject = 134100;
    static const int kErrorWriteObject = 134101;

private:
    int applicationIdentifier_ = 0;
    std::string applicationDisplayName_;
    std::string applicationVersion_;
    int applicationIntent_ = kNoIntent;
    std::string clientVersion_;
    std::string clientIpAddress_;
};

#endif
