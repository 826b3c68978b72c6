#pragma once
// The binary form in which values are stored on disk (archives, user defaults, the keychain). Not a wire
// format for the servers; JSON is.
//
// A stored value is a 20-byte header followed by the payload:
//   "KVAR", format version 1, three zero bytes, payload length (uint64 little-endian), CRC-32 of the payload
//   (zlib, uint32 little-endian).
// The payload is one value: a kind byte, then 0 null, 1 false, 2 true, 3 int64 (zig-zag varint), 4 double
// (IEEE bits, 8 bytes little-endian), 5 string and 6 bytes (varint length, then the bytes), 7 array (varint
// count, then the elements), 8 dictionary (varint count, then per entry a varint key length, the key, the
// value; keys in sorted order).
// A wrong header or version, a length that disagrees with the data (truncation), a CRC mismatch, or a
// payload that does not parse makes the whole thing unreadable; nesting is limited to kMaxDepth.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace base {

class ValueCodec {
public:
    static constexpr size_t kMaxDepth = 512;
    static constexpr size_t kHeaderSize = 20;

    static Bytes encode(const Value& value);
    // Fails (kFormatDomain) on any of the damage above.
    static Result<Value> decode(std::span<const uint8_t> data);

    // The payload alone, without header and checksum.
    static void encodePayload(const Value& value, Bytes& out);
    static Result<Value> decodePayload(std::span<const uint8_t> payload);
};

} // namespace base
