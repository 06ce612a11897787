// The hex text of the archive's cipher, as an encrypted settings file holds it. A text that
// deciphers enciphers to a hex text that deciphers to it again.
//
// The first byte chooses the key: the default, or the next bytes up to the first NUL.

#include "archive/KArchiveXML.h"
#include "fuzz_support.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string key;
    if (data[0] & 1) {
        const std::size_t end = text.find('\0');
        key = text.substr(0, end);
        text = end == std::string::npos ? std::string() : text.substr(end + 1);
    }
    // The default key's schedule is made once: making it costs more than a short text.
    static const KArchiveXML withDefaultKey("", 0, true, "");
    const KArchiveXML withKey("", 0, true, key);
    const KArchiveXML& archive = key.empty() ? withDefaultKey : withKey;
    std::string plain = text;
    if (!archive.DecryptString(plain))
        return 0;
    fuzz::Check(plain.find('\0') == std::string::npos, "a deciphered text holds a NUL");
    std::string hex = plain;
    if (!archive.EncryptString(hex)) {
        fuzz::Check(plain.empty(), "a deciphered text does not encipher");
        return 0;
    }
    std::string back = hex;
    fuzz::Check(archive.DecryptString(back) && back == plain, "an enciphered text does not decipher to itself");
    return 0;
}
