/*
 * Supplies the base behaviour an archive falls back on when a derived class overrides nothing.
 * Selecting streams, setting contents and closing do nothing and report no failure, while the
 * optional reads and writes all end in NotImplemented. The text encryption at the end depends only
 * on the key fixed at construction, so derived archives can use it on a whole text at any time.
 */
#include "archive/KArchive.h"

#include "archive/KBlowfish.h"
#include "error/KErrorReport.h"

// The build passes the default key's bytes (CMake cache variable K_ARCHIVE_DEFAULT_KEY).
#ifndef KARCHIVE_DEFAULT_KEY_BYTES
#error "KARCHIVE_DEFAULT_KEY_BYTES must be defined by the build"
#endif

namespace {

const int kNotImplemented = 1;

}

KArchive::KArchive(int encryptionMode, const std::string& key)
    : encryptionMode_(encryptionMode), key_(key.empty() ? GetDefaultKey() : key)
{
}

KArchive::~KArchive() = default;

const std::string& KArchive::GetDefaultKey()
{
    static const char bytes[] = {KARCHIVE_DEFAULT_KEY_BYTES};
    // The explicit length keeps key bytes that are zero, since the array has no terminator. Both
    // statics are built on the first call, so archives constructed during static initialisation
    // can already use the key.
    static const std::string key(bytes, sizeof bytes);
    return key;
}

int KArchive::Close()
{
    return 0;
}

void KArchive::SelectInputStream(std::istream*)
{
}

void KArchive::SelectOutputStream(std::ostream*)
{
}

void KArchive::SetContents(const std::string&)
{
}

std::string KArchive::GetContents()
{
    return std::string();
}

int KArchive::NotImplemented()
{
    return K_ROOT_ERROR(kNotImplemented);
}

int KArchive::WriteObject(std::string, bool)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, bool*)
{
    return NotImplemented();
}

int KArchive::ReadPolymorfObject(KAnyObject*&, int)
{
    return NotImplemented();
}

int KArchive::ReadPolymorfObject(std::string, KAnyObject*&, int)
{
    return NotImplemented();
}

// Like the overloads below, this writes neither the pointer nor the size, so a caller must check
// the code before using them.
int KArchive::ReadObject(std::string, char**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, unsigned char**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, short**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, unsigned short**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, int**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, unsigned int**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, long**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, unsigned long**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, float**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, double**, int*)
{
    return NotImplemented();
}

int KArchive::ReadObject(std::string, std::string**, int*)
{
    return NotImplemented();
}

bool KArchive::EncryptString(std::string& text) const
{
    // The cipher is built anew from the key on each call, so no state passes between texts. In ECB
    // mode equal blocks of text give equal hex.
    const KBlowfish cipher(key_, 0, 0);
    return cipher.EncryptHexString(text, KBlowfish::kModeECB);
}

bool KArchive::DecryptString(std::string& hexText) const
{
    const KBlowfish cipher(key_, 0, 0);
    return cipher.DecryptHexString(hexText, KBlowfish::kModeECB);
}
