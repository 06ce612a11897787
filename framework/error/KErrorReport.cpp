/*
 * Root and cascade reports change the calling thread's error tree and then log one event, while a
 * dismissal only logs. The forms without a text fetch the registered one from KErrorMap and pass
 * on to the WithText forms, which return the code unchanged so that a caller can report and return
 * in one statement.
 */
#include "error/KErrorReport.h"

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"

int KReportRootWithText(int code, const std::string& text, int line, const void* object)
{
    KErrorHandler::GetInstance()->SetRootError(code, text);
    // The integer division drops the last two digits: code 1042 is logged with class 10.
    KLogger::LogEvent(kLogRootError, code, code / 100, line, KLogger::Identity(object), 0);
    return code;
}

int KReportRoot(int code, int line, const void* object)
{
    return KReportRootWithText(code, KErrorMap::GetInstance()->GetText(code), line, object);
}

int KReportRootWithDetails(int code, const std::string& details, int line, const void* object)
{
    return KReportRootWithText(code, KErrorMap::GetInstance()->GetTextWithDetails(code, details), line,
                               object);
}

int KReportCascadeWithText(int code, const std::string& text, int line, const void* object)
{
    KErrorHandler::GetInstance()->SetError(code, text);
    KLogger::LogEvent(kLogCascadeError, code, code / 100, line, KLogger::Identity(object), 0);
    return code;
}

int KReportCascade(int code, int line, const void* object)
{
    return KReportCascadeWithText(code, KErrorMap::GetInstance()->GetText(code), line, object);
}

void KReportDismissed(int code, int classNumber, int line, const void* object)
{
    KLogger::LogEvent(kLogDismissedError, code, classNumber, line, KLogger::Identity(object), 0);
}
