#ifndef KMESSAGESONDRIX2T850CONFIG_REGISTERWITHDRIVER_H
#define KMESSAGESONDRIX2T850CONFIG_REGISTERWITHDRIVER_H

#include "message/KMessageString.h"

#include <string>

// The probe process's registration with the driver that answered its driverAlive: a small XML
// document with the probe's serial number and software version,
//
//     <Probe><SerialNumber>...</SerialNumber><SoftwareVersion>...</SoftwareVersion></Probe>
//
// in the layout of the settings archive's documents (a CR LF after every element).
class KMessageSondrix2T850Config_registerWithDriver : public KMessageString {
    K_DECLARE_CLASS(KMessageSondrix2T850Config_registerWithDriver)

public:
    static constexpr int kErrorGenerateEvent = 44302;

    explicit KMessageSondrix2T850Config_registerWithDriver(uint16_t replyTo = 0);

    // The document for a probe; both values are escaped as XML text.
    static std::string BuildDocument(const std::string& serialNumber, const std::string& softwareVersion);

    // Replaces the text by the document of the link's probe record and sends the message on
    // the link's configuration connection; 0 or 44302 (also when the link holds no record or
    // no connection, and nothing is sent).
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
