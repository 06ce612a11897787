/*
 * Moves a probe's serial-line settings and diagnostic word between an object and a settings
 * archive. ReadObject and WriteObject try each key even after a failure, then give one error code
 * per direction. BytesNotNumbers goes over the same archive as text and pairs each text that is no
 * number with the value the object holds, so it has to follow ReadObject.
 */
#include "probe/core/KSondrixSettings.h"

#include "archive/KArchive.h"
#include "archive/KArchiveValueText.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"

#include <utility>

K_IMPLEMENT_CLASS(KSondrixSettings, 422, KAnyObject)

namespace {

// Both texts name ReadObject: that is how they were first registered, and files and tools
// that list the codes know them so.
const KErrorRegistrar kErrors[] = {
    {KSondrixSettings::kErrorReadObject, "KSondrixSettings::ReadObject() Error  \n\t (KSONDRIXSETTINGS_READOBJECT)", 0},
    {KSondrixSettings::kErrorWriteObject, "KSondrixSettings::ReadObject() Error  \n\t (KSONDRIXSETTINGS_WRITEOBJECT)", 0},
};

}

KSondrixSettings::KSondrixSettings()
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KSondrixSettings::~KSondrixSettings()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

// Nothing of KAnyObject is copied. A new setting has to be added here as well as in ReadObject and
// WriteObject.
void KSondrixSettings::CopyFrom(const KSondrixSettings& other)
{
    baudRate_ = other.baudRate_;
    wordLength_ = other.wordLength_;
    stopBits_ = other.stopBits_;
    parity_ = other.parity_;
    diagnosticMode_ = other.diagnosticMode_;
}

int KSondrixSettings::ReadObject(KArchive* archive)
{
    bool failed = false;
    // On a bool, |= still evaluates its right side once failed is true, so the later keys are read
    // too; || would skip them. A failed key falls back to the default 10 only in an object where
    // nothing else has set it.
    failed |= archive->ReadObject("BaudRate", &baudRate_) != 0;
    failed |= archive->ReadObject("WordLength", &wordLength_) != 0;
    failed |= archive->ReadObject("StopBits", &stopBits_) != 0;
    failed |= archive->ReadObject("Parity", &parity_) != 0;

    // Diagnostics are off unless the file asks for them.
    const int diagnostic = archive->ReadObject("DiagnosticMode", &diagnosticMode_);
    if (diagnostic != 0) {
        // Text from an earlier read, a setter or CopyFrom may still be here and, unlike the bytes,
        // is not kept. failed stays untouched, so four good bytes still return 0.
        diagnosticMode_.clear();
        KReportDismissed(diagnostic, classInfo.classNumber, __LINE__, this);
    }

    if (failed)
        return K_CASCADE_ERROR(kErrorReadObject);
    return 0;
}

int KSondrixSettings::WriteObject(KArchive* archive)
{
    bool failed = false;
    failed |= archive->WriteObject("BaudRate", baudRate_) != 0;
    failed |= archive->WriteObject("WordLength", wordLength_) != 0;
    failed |= archive->WriteObject("StopBits", stopBits_) != 0;
    failed |= archive->WriteObject("Parity", parity_) != 0;
    failed |= archive->WriteObject("DiagnosticMode", diagnosticMode_) != 0;
    if (failed)
        return K_CASCADE_ERROR(kErrorWriteObject);
    return 0;
}

std::vector<KSondrixSettings::NotANumber> KSondrixSettings::BytesNotNumbers(KArchive* archive) const
{
    const std::pair<const char*, uint8_t> bytes[] = {
        {"BaudRate", baudRate_}, {"WordLength", wordLength_}, {"StopBits", stopBits_}, {"Parity", parity_}};
    std::vector<NotANumber> found;
    for (const auto& byte : bytes) {
        std::string text;
        if (archive->ReadObject(byte.first, &text) != 0)
            continue;
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        const std::size_t last = text.find_last_not_of(" \t\r\n");
        // For blanks alone both positions are npos, and substr at npos would throw. For " 10 "
        // first is 1 and last is 2, so 2 characters are taken: "10".
        const std::string number = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
        // Empty needs its own test, as a length of 0 would equal its size. In "10x" the number
        // covers 2 of 3 characters, so the key is listed, with its text untrimmed.
        if (number.empty() || KArchiveValueText::IntegerLength(number) != number.size())
            found.push_back({byte.first, text, byte.second});
    }
    return found;
}
