#ifndef KDIAGNOSTICMODEFLAG_H
#define KDIAGNOSTICMODEFLAG_H

#include <string>

// Whether the probe transport writes its trace of troubled exchanges (see
// KProbeMetaCommunicator::SendAndReceive). A plain one-byte value: copies are independent.
//
// The settings' diagnostic-mode word only switches the trace on; it protects nothing, so it is
// an ordinary named constant.
class KDiagnosticModeFlag {
public:
    // The setting "DiagnosticMode" that switches the trace on, compared exactly.
    static constexpr const char* kTraceWord = "quendor";

    KDiagnosticModeFlag() = default;

    bool Get() const { return set_; }
    void Set(bool set) { set_ = set; }

    // Set when the word is the trace word.
    void SetFromSetting(const std::string& word) { set_ = word == kTraceWord; }

private:
    bool set_ = false;
};

#endif
