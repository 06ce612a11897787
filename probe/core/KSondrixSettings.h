#ifndef KSONDRIXSETTINGS_H
#define KSONDRIXSETTINGS_H

#include "object/KAnyObject.h"

#include <cstdint>
#include <string>
#include <vector>

// The probe process's settings for one probe port, read from the port's settings file at
// start-up: the four values that configure the probe's serial line on the timing board's
// strober port, and the diagnostic-mode word. The file is a plain settings archive whose root
// holds the five keys "BaudRate", "WordLength", "StopBits", "Parity" (unsigned bytes) and
// "DiagnosticMode" (text).
//
// A key that is missing or unreadable keeps its default, so a partial file still runs.
class KSondrixSettings : public KAnyObject {
    K_DECLARE_CLASS(KSondrixSettings)

public:
    static constexpr int kErrorReadObject = 42200;
    static constexpr int kErrorWriteObject = 42201;

    KSondrixSettings();
    ~KSondrixSettings() override;
    // Copy with CopyFrom: an object is logged when it is made and destroyed.
    KSondrixSettings(const KSondrixSettings&) = delete;
    KSondrixSettings& operator=(const KSondrixSettings&) = delete;

    void CopyFrom(const KSondrixSettings& other);

    // Reads the four bytes, each into its member; a failed read leaves the member as it was and
    // the next key is read all the same. A missing or unreadable "DiagnosticMode" makes it
    // empty without counting as a failure. 0, or 42200 over the archive's entries when a byte
    // could not be read.
    int ReadObject(KArchive* archive) override;

    // Writes the five keys, going on after a failed write; 0, or 42201 over the archive's
    // entries when any write failed.
    int WriteObject(KArchive* archive) override;

    // A byte whose text in the file is no number, and the value ReadObject took from it.
    struct NotANumber {
        std::string key;
        std::string text;
        unsigned value;
    };
    // After ReadObject from the same archive: the four bytes whose text is no decimal number
    // (a sign and digits, blanks around them allowed), which the archive reads without a word
    // as the number the text begins with, 0 when it begins with none. Missing keys are not
    // listed.
    std::vector<NotANumber> BytesNotNumbers(KArchive* archive) const;

    uint8_t GetBaudRate() const { return baudRate_; }
    uint8_t GetWordLength() const { return wordLength_; }
    uint8_t GetStopBits() const { return stopBits_; }
    uint8_t GetParity() const { return parity_; }
    const std::string& GetDiagnosticMode() const { return diagnosticMode_; }

    void SetBaudRate(uint8_t value) { baudRate_ = value; }
    void SetWordLength(uint8_t value) { wordLength_ = value; }
    void SetStopBits(uint8_t value) { stopBits_ = value; }
    void SetParity(uint8_t value) { parity_ = value; }
    void SetDiagnosticMode(const std::string& value) { diagnosticMode_ = value; }

private:
    uint8_t baudRate_ = 10;
    uint8_t wordLength_ = 0;
    uint8_t stopBits_ = 0;
    uint8_t parity_ = 0;
    std::string diagnosticMode_;
};

#endif
