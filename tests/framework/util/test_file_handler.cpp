#include "util/KFileHandler.h"

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "framework/util/temp_dir.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const KLogRecord& LastRecord()
{
    KLogger* logger = KLogger::GetInstance();
    return logger->GetRecords()[logger->GetCount() % logger->GetCapacity()];
}

void ExpectRootError(int code, const KFileHandler& handler)
{
    KErrorHandler* tree = KErrorHandler::GetInstance();
    EXPECT_EQ(tree->GetLastIndex(), 0);
    EXPECT_EQ(tree->GetRootErrorCode(), code);
    EXPECT_EQ(tree->GetRootErrorText(), KErrorMap::GetInstance()->GetText(code));
    const KLogRecord& record = LastRecord();
    EXPECT_EQ(record.eventType, kLogRootError);
    EXPECT_EQ(record.code, code);
    EXPECT_EQ(record.classNumber, 19);
    EXPECT_EQ(record.object, KLogger::Identity(&handler));
}

}

TEST(FileHandler, RegisteredTexts)
{
    KErrorMap* map = KErrorMap::GetInstance();
    EXPECT_EQ(map->GetText(1900),
              "KFileHandler::CheckPermissions() Error \n\t Incorrect permissions on file. (KFILEHANDLER_CHECKPERMISSIONS_FALSE)");
    EXPECT_EQ(map->GetText(1901), "KFileHandler::Rename() Error \n\t Renaming resource failed. (KFILEHANDLER_RENAME_RENAMEFAILED)");
    EXPECT_EQ(map->GetText(1902),
              "KFileHandler::DeleteFile() Error \n\t Removing the file failed. (KFILEHANDLER_DELETEFILE_REMOVEFAILED)");
}

TEST(FileHandler, CheckPermissions)
{
    TempDir dir;
    const std::string file = dir.Write("with blank; and \"quote\".xml", "x");
    KFileHandler handler;
    KErrorHandler::GetInstance()->SetRootError(77, "earlier");
    for (int mode : {0, 1, 2, 4, 6, 8})
        EXPECT_EQ(handler.CheckPermissions(file, mode), 0) << mode;
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 77);  // success leaves the tree alone

    for (int mode : {1, 2, 4}) {
        EXPECT_EQ(handler.CheckPermissions(dir / "missing", mode), 1900) << mode;
        ExpectRootError(1900, handler);
    }

    if (::geteuid() != 0) {
        ::chmod(file.c_str(), 0444);
        EXPECT_EQ(handler.CheckPermissions(file, 4), 0);
        EXPECT_EQ(handler.CheckPermissions(file, 2), 1900);
        EXPECT_EQ(handler.CheckPermissions(file, 1), 0);  // existence only
        ::chmod(file.c_str(), 0);
        EXPECT_EQ(handler.CheckPermissions(file, 4), 1900);
        EXPECT_EQ(handler.CheckPermissions(file, 1), 0);
    }
}

TEST(FileHandler, RenameAndDeleteFile)
{
    TempDir dir;
    const std::string from = dir.Write("a $(x) `y`", "data");
    const std::string to = dir / "b;rm -rf c";
    KFileHandler handler;
    EXPECT_EQ(handler.Rename(from, to), 0);
    EXPECT_FALSE(PathExists(from));
    EXPECT_EQ(ReadFileBytes(to), "data");

    EXPECT_EQ(handler.Rename(from, to), 1901);
    ExpectRootError(1901, handler);

    EXPECT_EQ(handler.DeleteFile(to), 0);
    EXPECT_FALSE(PathExists(to));
    EXPECT_EQ(handler.DeleteFile(to), 1902);
    ExpectRootError(1902, handler);
}
