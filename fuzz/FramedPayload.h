#pragma once
// Fuzz input as the payload of a stored value file behind a valid header (length and checksum), so that mutated
// bytes reach the payload decoder instead of stopping at the checksum.
#include "platform/base/ValueCodec.h"

#include <cstddef>
#include <cstdint>
#include <zlib.h>

namespace fuzzsupport {

inline base::Bytes framed(const uint8_t* data, size_t size) {
    base::Bytes out = base::ValueCodec::encode(base::Value());
    out.resize(base::ValueCodec::kHeaderSize);
    for (int i = 0; i < 8; ++i)
        out[8 + i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
    const uint32_t sum = static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
    for (int i = 0; i < 4; ++i)
        out[16 + i] = static_cast<uint8_t>(sum >> (8 * i));
    out.insert(out.end(), data, data + size);
    return out;
}

} // namespace fuzzsupport
