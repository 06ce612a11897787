#ifndef KERRORREPORT_H
#define KERRORREPORT_H

#include <string>

// The reporting convention of the whole system. The operation that detects a failure starts
// the calling thread's error tree with the code's registered text, logs a Root_error event and
// returns the code; a caller that gives up adds its own code as a cascade entry, logs a
// Cascade_error event and returns its code; a caller that expects the failure logs a
// Dismissed_error event and goes on. The class in each event is the code's class (code / 100).

int KReportRoot(int code, int line, const void* object);
int KReportRootWithDetails(int code, const std::string& details, int line, const void* object);
int KReportRootWithText(int code, const std::string& text, int line, const void* object);
int KReportCascade(int code, int line, const void* object);
int KReportCascadeWithText(int code, const std::string& text, int line, const void* object);
void KReportDismissed(int code, int classNumber, int line, const void* object);

// Within a member function: report for this object at this line.
#define K_ROOT_ERROR(code) KReportRoot((code), __LINE__, this)
#define K_ROOT_ERROR_DETAILS(code, details) KReportRootWithDetails((code), (details), __LINE__, this)
#define K_CASCADE_ERROR(code) KReportCascade((code), __LINE__, this)

#endif
