/*
 * Keeps four flags for the way cycle data travel and moves them to and from an archive and a
 * message body. The flags are reached by index, which also picks the key and the error code.
 * kKeys, Flag and the list in Encode therefore have to keep one common order.
 */
#include "api/settings/KDataExchangeMode.h"

#include "archive/KArchive.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KDataExchangeMode, 91, KAnyObject)

namespace {

const char* const kKeys[] = {"StreamAll", "StreamLatest", "BufferedLinear", "BufferedRing"};
constexpr int kFlags = 4;

}

void KDataExchangeMode::Set(int32_t& flag, bool set)
{
    if (set) {
        streamAll_ = 0;
        streamLatest_ = 0;
        bufferedLinear_ = 0;
        bufferedRing_ = 0;
    }
    // Comes after the clearing, because flag is itself one of the four members:
    // SetBufferedRing(true) on a new object turns 0, 1, 0, 0 into 0, 0, 0, 1.
    flag = set ? 1 : 0;
}

int32_t* KDataExchangeMode::Flag(int index)
{
    int32_t* const flags[kFlags] = {&streamAll_, &streamLatest_, &bufferedLinear_, &bufferedRing_};
    return flags[index];
}

int KDataExchangeMode::ReadObject(KArchive* archive)
{
    for (int i = 0; i < kFlags; ++i) {
        if (archive->ReadObject(kKeys[i], static_cast<int*>(Flag(i))) != 0)
            return K_CASCADE_ERROR(kErrorReadStreamAll + i);
    }
    return 0;
}

int KDataExchangeMode::WriteObject(KArchive* archive)
{
    for (int i = 0; i < kFlags; ++i) {
        if (archive->WriteObject(kKeys[i], static_cast<int>(*Flag(i))) != 0)
            return K_CASCADE_ERROR(kErrorWriteStreamAll + i);
    }
    return 0;
}

int KDataExchangeMode::Encode(KMessageWriter& writer) const
{
    for (int32_t flag : {streamAll_, streamLatest_, bufferedLinear_, bufferedRing_})
        writer.WriteU8(static_cast<uint8_t>(flag & 0xFF));
    return writer.Result();
}

int KDataExchangeMode::Decode(KMessageReader& reader)
{
    uint8_t bytes[kFlags] = {};
    if (!reader.ReadBytes(bytes, kFlags))
        return reader.Result();
    // Byte 255 becomes -1, so a flag of -1 survives the trip. The flags change only after all four
    // bytes were read.
    for (int i = 0; i < kFlags; ++i)
        *Flag(i) = static_cast<int8_t>(bytes[i]);
    return 0;
}
