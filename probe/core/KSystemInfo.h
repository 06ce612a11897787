#ifndef KSYSTEMINFO_H
#define KSYSTEMINFO_H

#include "message/KMessage.h"

#include <iosfwd>
#include <string>

// What a device of the measuring system says about itself, as text: who it is (hardware serial
// number) and what it runs (software version). The kinds of device add their own fields in
// subclasses. Every record is a message: it writes itself into a body and reads itself back,
// so that it can travel inside other messages, and it prints itself as labelled lines.
//
// Body: the serial number text, then the software version text.
//
// Copies go through the source's virtual getters, so that a subclass's derived values (the
// timing board's software version) are what is copied. A copy is a fresh message: reply-to
// number 0 and no observers.
//
// Records are never stored in archive files: their archive operations are KAnyObject's.
class KSystemInfo : public KMessage {
    K_DECLARE_CLASS(KSystemInfo)

public:
    KSystemInfo();
    KSystemInfo(const KSystemInfo& other);
    KSystemInfo& operator=(const KSystemInfo& other);
    ~KSystemInfo() override = default;

    virtual std::string GetHardwareSerialNumber() const;
    virtual std::string GetSoftwareVersion() const;
    virtual void SetHardwareSerialNumber(const std::string& serialNumber);
    virtual void SetSoftwareVersion(const std::string& version);

    // The labelled lines of the record; returns the stream.
    virtual std::ostream& Print(std::ostream& out) const;

    // Whether the software version and the text have the same major and minor number, each
    // read as "major.minor" (anything after the minor number is ignored). False when either
    // does not start with two decimal numbers joined by a point.
    bool IsSoftwareVersion(const std::string& version) const;

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // The text every field holds until it is set.
    static const char* const kUndefined;

protected:
    std::string hardwareSerialNumber_;
    std::string softwareVersion_;
};

#endif
