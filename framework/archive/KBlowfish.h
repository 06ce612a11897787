#ifndef KBLOWFISH_H
#define KBLOWFISH_H

#include <cstddef>
#include <cstdint>
#include <string>

// The Blowfish block cipher (64-bit blocks, 16 rounds, keys of up to 56 bytes) over byte buffers
// and over texts that travel as upper-case hexadecimal.
//
// Blocks are read and written big-endian whatever the host, so every build produces and accepts
// the same hex text. The chaining block is fixed at construction: every buffer or text call
// starts its chain from it again, so equal inputs always give equal outputs.
//
// The settings archive encrypts its files with this to keep them from casual reading; with a
// key that ships in the program, it is no protection against anyone who wants to read them.
class KBlowfish {
public:
    // Modes of the buffer and text operations; any other value means ECB.
    static const int kModeECB = 0;
    static const int kModeCBC = 1;
    static const int kModeCFB = 2;

    // Only the first 56 key bytes take effect. An empty key leaves the initial tables unkeyed.
    KBlowfish(const std::string& key, uint32_t chainLeft, uint32_t chainRight);
    KBlowfish(const unsigned char* key, unsigned keyLength, uint32_t chainLeft, uint32_t chainRight);

    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    // False, touching nothing, when the length is 0 or not a multiple of 8. Input and output
    // may be the same buffer.
    bool EncryptBuffer(unsigned char* buffer, std::size_t length, int mode) const;
    bool EncryptBuffer(const unsigned char* in, unsigned char* out, std::size_t length, int mode) const;
    bool DecryptBuffer(unsigned char* buffer, std::size_t length, int mode) const;
    bool DecryptBuffer(const unsigned char* in, unsigned char* out, std::size_t length, int mode) const;

    // Pads the text with 1 to 8 zero bytes to whole blocks, encrypts it and replaces it by the
    // hex text (16 characters per block). False for an empty text, which stays as it is.
    bool EncryptHexString(std::string& text, int mode) const;

    // Decodes length / 2 bytes (a last odd character is ignored), decrypts them and replaces the
    // text by the bytes before the first NUL. False, text unchanged, unless that byte count is
    // a positive multiple of 8. A wrong key or a damaged text is not detected.
    bool DecryptHexString(std::string& text, int mode) const;

    // out holds 3 characters: two hex digits and a NUL.
    static void ByteToHex(unsigned char byte, char* out);
    // out holds 2 x count + 1 characters.
    static void BytesToHex(const unsigned char* in, char* out, std::size_t count);
    // Upper-case digits only: a character outside 0-9 and A-F ends the pair, and the byte is
    // the value of the digits before it (0 when the first is invalid).
    static void HexToByte(const char* pair, unsigned char& out);
    static void HexToBytes(const char* hex, unsigned char* out, std::size_t count);

private:
    void Schedule(const unsigned char* key, std::size_t keyLength);
    uint32_t Round(uint32_t x) const;
    bool Run(const unsigned char* in, unsigned char* out, std::size_t length, int mode, bool encrypt) const;

    uint32_t chainLeft_;
    uint32_t chainRight_;
    uint32_t p_[18];
    uint32_t s_[4][256];
};

#endif
