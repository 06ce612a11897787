#ifndef KMESSAGEWRITER_H
#define KMESSAGEWRITER_H

#include <cstddef>
#include <cstdint>
#include <string>

// The cursor through which every message body is encoded, the counterpart of KMessageReader:
// it writes the same wire form into a buffer whose end it knows. A write that does not fit
// fails, writes nothing and leaves the cursor where it stands, so that an encoder whose body
// outgrows what its BodyLength announced cannot run past the send buffer.
//
// Failure is sticky. The first write that fails puts the root entry 15067 into the calling
// thread's error tree; from then on every write fails, and the encoder returns Result():
//
//     int KMessageFoo::Encode(KMessageWriter& writer) const
//     {
//         writer.WriteU16(number_);
//         writer.WriteString(name_);
//         return writer.Result();
//     }
//
// A text longer than 65535 bytes has no 16-bit length and fails; it is never cut.
class KMessageWriter {
public:
    // The buffer from data to data + capacity; capacity 0 allows a null data pointer.
    KMessageWriter(uint8_t* data, std::size_t capacity);

    KMessageWriter(const KMessageWriter&) = delete;
    KMessageWriter& operator=(const KMessageWriter&) = delete;

    // Each returns true when the value was written and the cursor moved past it.
    bool WriteU8(uint8_t value);
    bool WriteU16(uint16_t value);
    bool WriteI16(int16_t value);
    bool WriteU32(uint32_t value);
    bool WriteI32(int32_t value);
    bool WriteFloat(float value);
    bool WriteDouble(double value);
    bool WriteString(const std::string& text);
    bool WriteBytes(const uint8_t* source, std::size_t count);

    std::size_t Remaining() const { return capacity_ - position_; }
    std::size_t Written() const { return position_; }
    bool Failed() const { return failed_; }

    static const int kErrorBodyTooLong = 15067;

    // 0, or kErrorBodyTooLong once a write has failed.
    int Result() const;

private:
    bool Take(std::size_t count, uint8_t*& bytes);
    bool WriteLittleEndian(uint64_t value, std::size_t count);
    bool Fail();

    uint8_t* data_;
    std::size_t capacity_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

#endif
