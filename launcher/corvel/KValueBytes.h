#ifndef KVALUEBYTES_H
#define KVALUEBYTES_H

#include "launcher/corvel/KValue.h"

#include <cstdint>
#include <memory>

class KMessageReader;

// One value in a cycle message, all numbers little-endian, under the cycle's flags word:
//   type code      1 byte    always
//   payload        by kind   flag 1
//   status         4 bytes   flag 4
//   timestamp      4 bytes   flag 8
// Payloads: 1D the value (8); 3D x, y, z (24; weight 1); 6D the translation, then the
// rotation's columns 0 to 2, each rows 0 to 2 (96); time the 8 value bytes (8); centroid
// value, quality, least and greatest intensity (20). Only the centroid carries its quality.
namespace KValueFlags {
enum : uint16_t { kPayload = 1, kStatus = 4, kTimestamp = 8 };
}

// A value of the type with its defaults; none for a type outside 1 to 5.
std::unique_ptr<KValue> CreateValue(int type);

// Decodes one value at the reader: out receives it, or none for a type code outside 1 to 5,
// whose status and timestamp words are consumed all the same. A value cut short by the end of
// the body fails with the reader's code (15066) and leaves out empty.
int ReadValueFromBytes(uint16_t flags, KMessageReader& reader, std::unique_ptr<KValue>& out);

// The bytes one value of the type takes under the flags; 1 byte of payload size for an
// unknown type.
int GetEncodedValueSize(uint16_t flags, int type);

#endif
