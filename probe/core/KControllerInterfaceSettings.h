#ifndef KCONTROLLERINTERFACESETTINGS_H
#define KCONTROLLERINTERFACESETTINGS_H

#include "message/KMessage.h"

#include <iosfwd>

// The base of the settings of a controller's interface board (the timing board's and the
// controller-interface board's). It holds nothing: its copy, archive and body operations do
// nothing and succeed, its body is empty and it prints nothing. The board settings derive from
// it and are stored and sent polymorphically, by class number.
class KControllerInterfaceSettings : public KMessage {
    K_DECLARE_CLASS(KControllerInterfaceSettings)

public:
    KControllerInterfaceSettings();
    ~KControllerInterfaceSettings() override = default;

    void Copy(const KAnyObject* source) override;
    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // The settings as labelled lines; nothing here.
    virtual void Print(std::ostream& out) const;
};

#endif
