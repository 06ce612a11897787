/*
 * Hands the directory text received from the PC to the link, which does the dump. The text is held
 * by the base class and is neither checked nor changed here. A failure code from the link gets
 * this class's own entry on top.
 */
#include "probe/core/KMessageApplicationPC2Sondrix_dumpLog.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_dumpLog, 442, KMessageString)

namespace {

// 44200 names a sending side the probe process does not have.
const KErrorRegistrar kErrors[] = {
    {44200, "KMessageApplicationPC2Sondrix_dumpLog::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_DUMPLOG_GENERATEEVENT)", 0},
    {44201, "KMessageApplicationPC2Sondrix_dumpLog::ReactToEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_DUMPLOG_REACTTOEVENT)", 0},
};

}

KMessageApplicationPC2Sondrix_dumpLog::KMessageApplicationPC2Sondrix_dumpLog()
    : KMessageApplicationPC2Sondrix_dumpLog(std::string(), 0)
{
}

KMessageApplicationPC2Sondrix_dumpLog::KMessageApplicationPC2Sondrix_dumpLog(const std::string& directory,
                                                                             uint16_t replyTo)
    : KMessageString(directory, replyTo)
{
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_dumpLog::~KMessageApplicationPC2Sondrix_dumpLog()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageApplicationPC2Sondrix_dumpLog::ReactToEvent(KConnectionToCorvel* link)
{
    // The file name is appended without a separator, so "/tmp/" leads to "/tmp/Sondrix.log" but
    // "/tmp" to "/tmpSondrix.log".
    if (link->DumpLog(text_) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
