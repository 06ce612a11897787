#ifndef KMESSAGEREADER_H
#define KMESSAGEREADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// The cursor through which every message body is decoded. It stands on received bytes and
// knows where they end: a read that needs more bytes than remain fails, reads nothing and
// leaves the cursor where it stands. This is what keeps a received body from steering a
// decoder outside the bytes that arrived; decoders never see a raw pointer.
//
// Wire form, the same on every host: numbers are little-endian and unaligned; a float is the
// 4-byte IEEE-754 single, a double the 8-byte IEEE-754 double; a text is a 16-bit length n
// followed by its n bytes, without terminator.
//
// Failure is sticky. The first read that fails puts the root entry 15066 into the calling
// thread's error tree; from then on every read fails, so a decoder may read all its fields
// and look once at the end:
//
//     int KMessageFoo::Decode(KMessageReader& reader)
//     {
//         reader.ReadU16(number_);
//         reader.ReadString(name_);
//         return reader.Result();          // 0, or 15066 with the entry in the tree
//     }
//
// A decoder that reads a count before a run of elements checks it with Require before it
// allocates or loops, so that a forged count fails the decode instead of costing memory:
//
//     uint16_t n = 0;
//     if (!reader.ReadU16(n) || !reader.Require(n, 12))
//         return reader.Result();
//
// A record of fixed length whose fields are many (a marker, an exposure) is taken whole, with
// one check of what remains, and its fields are then read from the record:
//
//     KMessageRecord<50> record;
//     if (!reader.TakeRecord(record))
//         return reader.Result();
//     timeStamp_ = record.U32(4);
//
// A run of such records whose count the body gives is taken the same way, with one check for
// the whole run (KMessageRecords).
//
// A failed read of a number stores 0; a failed read of a text or a byte run leaves the
// destination as it was.
template <std::size_t N>
class KMessageRecord;
template <std::size_t N>
class KMessageRecords;

class KMessageReader {
public:
    // The bytes from data to data + size; size 0 allows a null data pointer.
    KMessageReader(const uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}

    KMessageReader(const KMessageReader&) = delete;
    KMessageReader& operator=(const KMessageReader&) = delete;

    // Each returns true when the value was read and the cursor moved past it.
    bool ReadU8(uint8_t& value) { return ReadInteger(value); }
    bool ReadU16(uint16_t& value) { return ReadInteger(value); }
    bool ReadI16(int16_t& value) { return ReadInteger(value); }
    bool ReadU32(uint32_t& value) { return ReadInteger(value); }
    bool ReadI32(int32_t& value) { return ReadInteger(value); }
    bool ReadFloat(float& value)
    {
        uint32_t bits = 0;
        const bool ok = ReadInteger(bits);
        std::memcpy(&value, &bits, sizeof value);
        return ok;
    }
    bool ReadDouble(double& value)
    {
        uint64_t bits = 0;
        const bool ok = ReadInteger(bits);
        std::memcpy(&value, &bits, sizeof value);
        return ok;
    }
    bool ReadString(std::string& text);
    bool ReadBytes(uint8_t* destination, std::size_t count);
    // count 16-bit numbers at once (pixel values): all of them or, when fewer bytes remain,
    // none, with the destination as it was.
    bool ReadU16Array(uint16_t* values, std::size_t count);
    // The same for floats.
    bool ReadFloatArray(float* values, std::size_t count);

    // The next N bytes as a record; fails as a read of N bytes fails, and the record then
    // reads 0 in every field.
    template <std::size_t N>
    bool TakeRecord(KMessageRecord<N>& record);
    // The same without moving the cursor, for a decoder that must see a length before it
    // decides how to take what follows.
    template <std::size_t N>
    bool PeekRecord(KMessageRecord<N>& record);
    // The next count records of N bytes each, checked against what remains before anything is
    // taken; fails as TakeRecord fails, and then holds none.
    template <std::size_t N>
    bool TakeRecords(KMessageRecords<N>& records, std::size_t count);

    // True when count elements of size bytes each remain; otherwise the reader fails.
    // Reads nothing and does not move the cursor.
    bool Require(std::size_t count, std::size_t size = 1)
    {
        if (failed_ || (size != 0 && count > Remaining() / size))
            return Fail();
        return true;
    }

    std::size_t Remaining() const { return size_ - position_; }
    std::size_t Consumed() const { return position_; }
    bool Failed() const { return failed_; }

    static const int kErrorBodyTooShort = 15066;

    // 0, or kErrorBodyTooShort once a read has failed.
    int Result() const { return failed_ ? kErrorBodyTooShort : 0; }

private:
    // The small reads are inline: every header and every field of every message passes here.
    bool Take(std::size_t count, const uint8_t*& bytes)
    {
        if (failed_ || count > Remaining()) {
            Fail();
            return false;
        }
        bytes = data_ + position_;
        position_ += count;
        return true;
    }

    // An integer of the type's width, least significant byte first; a signed type takes the
    // two's complement of its bytes.
    template <typename T>
    bool ReadInteger(T& value)
    {
        const uint8_t* b = nullptr;
        if (!Take(sizeof(T), b)) {
            value = 0;
            return false;
        }
        value = static_cast<T>(LittleEndian<sizeof(T)>(b));
        return true;
    }

public:
    // N bytes, least significant first, as a number. On a little-endian host the number is
    // the bytes: one load, which the compiler does not always find in the shifts.
    template <std::size_t N>
    static uint64_t LittleEndian(const uint8_t* b)
    {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        typename std::conditional<N == 1, uint8_t,
                                  typename std::conditional<N == 2, uint16_t,
                                                            typename std::conditional<N == 4, uint32_t, uint64_t>::type>::type>::type
            value;
        static_assert(sizeof value == N, "a number of 1, 2, 4 or 8 bytes");
        std::memcpy(&value, b, N);
        return value;
#else
        uint64_t bits = 0;
        for (std::size_t i = 0; i < N; ++i)
            bits |= static_cast<uint64_t>(b[i]) << (8 * i);
        return bits;
#endif
    }

private:
    // count values of the type's width at once, each little-endian on the wire.
    template <typename T>
    bool ReadArray(T* values, std::size_t count);

    bool Fail();

    const uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

// N bytes of a body that a reader took at once (KMessageReader::TakeRecord). Its fields are
// read at offsets within the record, each against N: where an offset would reach past the
// record the field reads 0, so a decoder can never read past what the reader checked. With
// constant offsets the compiler drops those checks.
template <std::size_t N>
class KMessageRecord {
public:
    uint16_t U16(std::size_t at) const { return static_cast<uint16_t>(Bits<2>(at)); }
    uint32_t U32(std::size_t at) const { return static_cast<uint32_t>(Bits<4>(at)); }
    float Float(std::size_t at) const
    {
        const uint32_t bits = U32(at);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    double Double(std::size_t at) const
    {
        const uint64_t bits = Bits<8>(at);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    friend class KMessageReader;
    friend class KMessageRecords<N>;

    template <std::size_t W>
    uint64_t Bits(std::size_t at) const
    {
        static_assert(W <= N, "the field is wider than the record");
        if (!bytes_ || at > N - W)
            return 0;
        return KMessageReader::LittleEndian<W>(bytes_ + at);
    }

    const uint8_t* bytes_ = nullptr;
};

// count records of N bytes that a reader took at once (KMessageReader::TakeRecords).
template <std::size_t N>
class KMessageRecords {
public:
    std::size_t Count() const { return count_; }

    // Record i; outside 0 to Count() - 1 a record that reads 0 in every field.
    KMessageRecord<N> operator[](std::size_t i) const
    {
        KMessageRecord<N> record;
        if (i < count_)
            record.bytes_ = bytes_ + N * i;
        return record;
    }

private:
    friend class KMessageReader;

    const uint8_t* bytes_ = nullptr;
    std::size_t count_ = 0;
};

template <std::size_t N>
bool KMessageReader::TakeRecord(KMessageRecord<N>& record)
{
    const uint8_t* bytes = nullptr;
    if (!Take(N, bytes)) {
        record.bytes_ = nullptr;
        return false;
    }
    record.bytes_ = bytes;
    return true;
}

template <std::size_t N>
bool KMessageReader::TakeRecords(KMessageRecords<N>& records, std::size_t count)
{
    const uint8_t* bytes = nullptr;
    records.count_ = 0;
    if (!Require(count, N) || !Take(N * count, bytes))
        return false;
    records.bytes_ = bytes;
    records.count_ = count;
    return true;
}

template <std::size_t N>
bool KMessageReader::PeekRecord(KMessageRecord<N>& record)
{
    const bool taken = TakeRecord(record);
    if (taken)
        position_ -= N;
    return taken;
}

#endif
