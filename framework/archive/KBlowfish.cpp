/*
 * Encrypts and decrypts runs of 8-byte blocks, and wraps the result as hex for texts. Both
 * constructors end in Schedule, which derives the tables p_ and s_ from the key; the block
 * functions only read them afterwards. The buffer and text calls all pass through Run, which loads
 * each block as two words, applies the mode and stores it again. Since Run keeps its chain in
 * local variables, one call does not influence the next.
 */
#include "archive/KBlowfish.h"

#include "archive/KBlowfishTables.h"

#include <cstring>
#include <vector>

namespace {

const std::size_t kMaxKeyBytes = 56;
const std::size_t kBlockBytes = 8;

uint32_t LoadWord(const unsigned char* p)
{
    // Each byte is widened to uint32_t first, as a byte of 128 or more shifted by 24 would not fit
    // a signed int. Bytes 12 34 56 78 in hex load as 0x12345678.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void StoreWord(uint32_t w, unsigned char* p)
{
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

const char kHexDigits[] = "0123456789ABCDEF";

// The value of an upper-case hex digit, or -1.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

KBlowfish::KBlowfish(const std::string& key, uint32_t chainLeft, uint32_t chainRight)
    : chainLeft_(chainLeft), chainRight_(chainRight)
{
    Schedule(reinterpret_cast<const unsigned char*>(key.data()), key.size());
}

KBlowfish::KBlowfish(const unsigned char* key, unsigned keyLength, uint32_t chainLeft, uint32_t chainRight)
    : chainLeft_(chainLeft), chainRight_(chainRight)
{
    // A null key counts as length 0 whatever keyLength says, so it is never read.
    Schedule(key, key ? keyLength : 0);
}

void KBlowfish::Schedule(const unsigned char* key, std::size_t keyLength)
{
    if (keyLength > kMaxKeyBytes)
        keyLength = kMaxKeyBytes;
    // The tables start from the fixed constants; the key is mixed in below, and the cipher then
    // replaces every entry.
    std::memcpy(p_, kBlowfishInitialP, sizeof p_);
    std::memcpy(s_, kBlowfishInitialS, sizeof s_);

    if (keyLength > 0) {
        std::size_t k = 0;
        // The key is repeated to cover all 18 words. The 3-byte key "abc" gives the words "abca",
        // "bcab", "cabc" and then starts over.
        for (uint32_t& p : p_) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = (word << 8) | key[k];
                k = (k + 1) % keyLength;
            }
            p ^= word;
        }
    }

    // The two words run on through p_ and all of s_ without a reset. Each result is stored before
    // the next call, because EncryptBlock already works with the entries replaced so far. That
    // makes 9 + 512 = 521 block encryptions per key, so constructing an object costs far more than
    // encrypting a block.
    uint32_t left = 0;
    uint32_t right = 0;
    for (int i = 0; i < 18; i += 2) {
        EncryptBlock(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

inline uint32_t KBlowfish::Round(uint32_t x) const
{
    // Each byte of x indexes its own box: 0x01020304 picks entries 1, 2, 3 and 4. The sums wrap at
    // 32 bits, and the order add, xor, add matters.
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 255]) ^ s_[2][(x >> 8) & 255]) + s_[3][x & 255];
}

void KBlowfish::EncryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    // Each pass does two rounds. The halves trade roles instead of being swapped, and the crossed
    // assignment after the loop puts them in their final order.
    for (int i = 0; i < 16; i += 2) {
        l ^= p_[i];
        r ^= Round(l);
        r ^= p_[i + 1];
        l ^= Round(r);
    }
    left = r ^ p_[17];
    right = l ^ p_[16];
}

void KBlowfish::DecryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left;
    uint32_t r = right;
    // The same rounds with p_ taken backwards: pairs 17 and 16 down to 3 and 2, leaving 0 and 1
    // for the final step.
    for (int i = 17; i > 1; i -= 2) {
        l ^= p_[i];
        r ^= Round(l);
        r ^= p_[i - 1];
        l ^= Round(r);
    }
    left = r ^ p_[0];
    right = l ^ p_[1];
}

bool KBlowfish::Run(const unsigned char* in, unsigned char* out, std::size_t length, int mode,
                    bool encrypt) const
{
    if (length == 0 || length % kBlockBytes != 0)
        return false;

    uint32_t chainL = chainLeft_;
    uint32_t chainR = chainRight_;
    for (std::size_t at = 0; at < length; at += kBlockBytes) {
        // Both halves are loaded before anything is stored, so in and out may alias.
        const uint32_t inL = LoadWord(in + at);
        const uint32_t inR = LoadWord(in + at + 4);
        uint32_t l = inL;
        uint32_t r = inR;
        if (mode == kModeCBC) {
            if (encrypt) {
                l ^= chainL;
                r ^= chainR;
                EncryptBlock(l, r);
                chainL = l;
                chainR = r;
            } else {
                DecryptBlock(l, r);
                l ^= chainL;
                r ^= chainR;
                // The next block chains on this block's ciphertext. It has to come from inL and
                // inR, as l and r now hold plaintext.
                chainL = inL;
                chainR = inR;
            }
        } else if (mode == kModeCFB) {
            // CFB encrypts the chaining block in both directions and xors it onto the data, so
            // DecryptBlock is not used. The chain then becomes the ciphertext: the output when
            // encrypting, the input when decrypting.
            uint32_t kl = chainL;
            uint32_t kr = chainR;
            EncryptBlock(kl, kr);
            l ^= kl;
            r ^= kr;
            chainL = encrypt ? l : inL;
            chainR = encrypt ? r : inR;
        } else if (encrypt) {
            EncryptBlock(l, r);
        } else {
            DecryptBlock(l, r);
        }
        StoreWord(l, out + at);
        StoreWord(r, out + at + 4);
    }
    return true;
}

bool KBlowfish::EncryptBuffer(unsigned char* buffer, std::size_t length, int mode) const
{
    return Run(buffer, buffer, length, mode, true);
}

bool KBlowfish::EncryptBuffer(const unsigned char* in, unsigned char* out, std::size_t length, int mode) const
{
    return Run(in, out, length, mode, true);
}

bool KBlowfish::DecryptBuffer(unsigned char* buffer, std::size_t length, int mode) const
{
    return Run(buffer, buffer, length, mode, false);
}

bool KBlowfish::DecryptBuffer(const unsigned char* in, unsigned char* out, std::size_t length, int mode) const
{
    return Run(in, out, length, mode, false);
}

bool KBlowfish::EncryptHexString(std::string& text, int mode) const
{
    if (text.empty())
        return false;
    // Always adds at least one byte: 5 bytes become 8, and 8 become 16. DecryptHexString thus has
    // a zero to stop at, even after a text of whole blocks.
    const std::size_t padded = (text.size() / kBlockBytes) * kBlockBytes + kBlockBytes;
    std::vector<unsigned char> bytes(text.begin(), text.end());
    bytes.resize(padded, 0);
    Run(bytes.data(), bytes.data(), padded, mode, true);

    // One character more than the digits, because BytesToHex ends with a NUL; the resize below
    // drops it again.
    std::string hex(2 * padded + 1, '\0');
    BytesToHex(bytes.data(), &hex[0], padded);
    hex.resize(2 * padded);
    text.swap(hex);
    return true;
}

bool KBlowfish::DecryptHexString(std::string& text, int mode) const
{
    const std::size_t count = text.size() / 2;
    if (count == 0 || count % kBlockBytes != 0)
        return false;
    std::vector<unsigned char> bytes(count);
    HexToBytes(text.data(), bytes.data(), count);
    Run(bytes.data(), bytes.data(), count, mode, false);

    const void* nul = std::memchr(bytes.data(), 0, count);
    // Without a NUL all decoded bytes are kept. A text that held a NUL of its own comes back cut
    // at that point.
    const std::size_t kept = nul ? static_cast<const unsigned char*>(nul) - bytes.data() : count;
    text.assign(reinterpret_cast<const char*>(bytes.data()), kept);
    return true;
}

void KBlowfish::ByteToHex(unsigned char byte, char* out)
{
    out[0] = kHexDigits[byte >> 4];
    out[1] = kHexDigits[byte & 15];
    out[2] = '\0';
}

void KBlowfish::BytesToHex(const unsigned char* in, char* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kHexDigits[in[i] >> 4];
        out[2 * i + 1] = kHexDigits[in[i] & 15];
    }
    out[2 * count] = '\0';
}

void KBlowfish::HexToByte(const char* pair, unsigned char& out)
{
    unsigned value = 0;
    for (int i = 0; i < 2; ++i) {
        const int digit = HexValue(pair[i]);
        if (digit < 0)
            break;
        // "4G" gives 4, not 64, since the value is only shifted when a second digit follows; "G4"
        // gives 0.
        value = value * 16 + static_cast<unsigned>(digit);
    }
    out = static_cast<unsigned char>(value);
}

void KBlowfish::HexToBytes(const char* hex, unsigned char* out, std::size_t count)
{
    // Reads 2 x count characters. An invalid pair affects its own byte alone, and decoding goes on
    // with the next.
    for (std::size_t i = 0; i < count; ++i)
        HexToByte(hex + 2 * i, out[i]);
}
