// Creates the process's event log while statics are constructed, then registers the logger's
// error codes. Objects constructed before this unit log into nothing.

#include "error/KErrorMap.h"
#include "log/KLogVariant.h"
#include "log/KLogger.h"

namespace {

struct LoggerText {
    int code;
    const char* text;
    // True for texts that only the readable dump reports.
    bool textDump;
};

const LoggerText kTexts[] = {
    {120000, "KLogger::RegisterEventTypeDescription() Error  \n\t Event type identifier is already registered. (KLOGGER_REGISTEREVENTTYPEDESCRIPTION)", false},
    {120001, "KLogger::RegisterClassName() Error  \n\t Class identifier is already registered. (KLOGGER_REGISTERCLASSNAME)", false},
    {120002, "KLogger::RegisterStateName() Error  \n\t State identifier is already registered. (KLOGGER_REGISTERSTATENAME)", false},
    {120003, "KLogger::RegisterTimingPointName() Error  \n\t Timing point identifier is already registered. (KLOGGER_REGISTERTIMINGPOINTNAME)", false},
    {120004, "KLogger::RegisterObjectName() Error  \n\t Object identifier is already registered. (KLOGGER_REGISTEROBJECTNAME)", false},
    {120010, "KLogger::WriteFormatted() Error  \n\t Empty LogFile Name. (KLOGGER_WRITEFORMATTED_EMPTYNAME)", true},
    {120011, "KLogger::WriteFormatted() Error  \n\t Cannot open LogFile. (KLOGGER_WRITEFORMATTED_CANNOTOPEN)", true},
};

// Kept out of kTexts because it is registered with a last argument of 0, where the table's entries
// take 1.
const LoggerText kWriteBinaryText = {120008, "KLogger::WriteBinary() Error  \n\t (KLOGGER_WRITEBINARY)", false};

struct LoggerStartup {
    LoggerStartup()
    {
        // Comes before the registrations, so that an event logged during them already finds the
        // logger.
        if (kKeepsEventLog)
            KLogger::CreateInstance();
        if (!kRegistersLoggerTexts)
            return;
        KErrorMap* map = KErrorMap::GetInstance();
        for (const LoggerText& t : kTexts) {
            // The probe process registers all seven entries, the client API five: it leaves out
            // 120010 and 120011.
            if (!t.textDump || kRegistersTextDumpTexts)
                map->AddError(t.code, t.text, 1);
        }
        map->AddError(kWriteBinaryText.code, kWriteBinaryText.text, 0);
    }
};

// Nothing reads this object; its constructor does the work before main. Without it the probe
// process would have no event log from this unit, and these codes no texts.
const LoggerStartup startup;

}
