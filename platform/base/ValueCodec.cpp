/*
 * Turns a Value into bytes and back, with a checksummed header around a recursive payload.
 * Encoding appends to one growing buffer, and containers call encodePayload again for their
 * elements. Decoding checks the header first, then gives the payload to a Reader, whose single
 * cursor moves forward as value() recurses. The put functions mirror the Reader's methods, so a
 * change to one side needs the same change on the other.
 */
#include "platform/base/ValueCodec.h"

#include <bit>
#include <cstring>
#include <new>
#include <zlib.h>

namespace base {

namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'A', 'R'};
constexpr uint8_t kVersion = 1;

// These numbers are what gets stored, so reordering or inserting an enumerator makes existing data
// decode as something else. They are separate from Value::Kind, where true and false share one
// kind.
enum Kind : uint8_t { Null, False, True, Int64, Double, String, Blob, List, Map };

// Seven bits a byte, lowest first, with the high bit set on all but the last: 300 goes out as
// 0xAC, then 2. Zero still takes one byte, which the count checks in Reader::value rely on.
void putVarint(uint64_t n, Bytes& out) {
    while (n >= 0x80) {
        out.push_back(static_cast<uint8_t>(n | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<uint8_t>(n));
}

void putFixed(uint64_t n, size_t width, Bytes& out) {
    for (size_t i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(n >> (8 * i)));
}

void putText(std::string_view text, Bytes& out) {
    putVarint(text.size(), out);
    out.insert(out.end(), text.begin(), text.end());
}

uint32_t crc(std::span<const uint8_t> data) {
    uLong sum = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt; feed large payloads in pieces.
    while (!data.empty()) {
        const size_t piece = std::min<size_t>(data.size(), 1u << 30);
        // Each call continues from the previous sum, so the pieces give the same result as one
        // pass.
        sum = crc32(sum, data.data(), static_cast<uInt>(piece));
        data = data.subspan(piece);
    }
    return static_cast<uint32_t>(sum);
}

// A cursor over borrowed bytes, which must outlive it. Reads compare against the end before they
// advance, so position_ cannot pass it and the subtraction in remaining() cannot wrap.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}

    bool atEnd() const { return position_ == data_.size(); }
    size_t position() const { return position_; }

    std::optional<uint64_t> fixed(size_t width) {
        if (remaining() < width)
            return std::nullopt;
        uint64_t n = 0;
        for (size_t i = 0; i < width; ++i)
            n |= static_cast<uint64_t>(data_[position_ + i]) << (8 * i);
        position_ += width;
        return n;
    }

    std::optional<Value> value(size_t depth) {
        // The root has depth 0 and each container adds one, which bounds the stack that nested
        // input can use.
        if (depth > ValueCodec::kMaxDepth || atEnd())
            return std::nullopt;
        switch (data_[position_++]) {
        case Null:
            return Value();
        case False:
            return Value(false);
        case True:
            return Value(true);
        case Int64: {
            auto n = varint();
            if (!n)
                return std::nullopt;
            // Undoes the zig-zag: the low bit becomes a mask of all zeros or all ones. A stored 3
            // gives 1 ^ -1, which is -2; a stored 2 gives 1.
            return Value(static_cast<int64_t>((*n >> 1) ^ (~(*n & 1) + 1)));
        }
        case Double: {
            auto bits = fixed(8);
            if (!bits)
                return std::nullopt;
            return Value(std::bit_cast<double>(*bits));
        }
        case String: {
            auto text = span();
            if (!text)
                return std::nullopt;
            return Value(std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
        }
        case Blob: {
            auto bytes = span();
            if (!bytes)
                return std::nullopt;
            return Value(Bytes(bytes->begin(), bytes->end()));
        }
        case List: {
            auto count = varint();
            // An element takes at least its kind byte, so a count above the bytes left cannot be
            // true. Checking before reserve keeps a few damaged bytes from asking for a huge
            // allocation.
            if (!count || *count > remaining())
                return std::nullopt;
            Array items;
            items.reserve(*count);
            for (uint64_t i = 0; i < *count; ++i) {
                auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                items.push_back(std::move(*item));
            }
            return Value(std::move(items));
        }
        case Map: {
            auto count = varint();
            // An entry needs at least two bytes, a key length and a kind: with 9 bytes left, a
            // count of 4 passes and 5 fails. Doubling the count instead could overflow.
            if (!count || *count > remaining() / 2)
                return std::nullopt;
            std::vector<Dictionary::Entry> entries;
            entries.reserve(*count);
            for (uint64_t i = 0; i < *count; ++i) {
                auto key = span();
                if (!key)
                    return std::nullopt;
                auto item = value(depth + 1);
                if (!item)
                    return std::nullopt;
                entries.emplace_back(std::string(reinterpret_cast<const char*>(key->data()), key->size()),
                                     std::move(*item));
            }
            return Value(Dictionary::fromEntries(std::move(entries)));
        }
        default:
            return std::nullopt;
        }
    }

private:
    size_t remaining() const { return data_.size() - position_; }

    std::optional<uint64_t> varint() {
        uint64_t n = 0;
        // At most ten bytes, the last at shift 63. Input that stops, or runs past ten, without a
        // clear high bit gives nothing.
        for (unsigned shift = 0; shift < 64 && !atEnd(); shift += 7) {
            const uint8_t byte = data_[position_++];
            n |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return n;
        }
        return std::nullopt;
    }

    std::optional<std::span<const uint8_t>> span() {
        auto size = varint();
        // Adding size to position_ instead could wrap for a huge size. The result is a view into
        // data_, not a copy.
        if (!size || *size > remaining())
            return std::nullopt;
        auto result = data_.subspan(position_, *size);
        position_ += *size;
        return result;
    }

    std::span<const uint8_t> data_;
    size_t position_ = 0;
};

} // namespace

void ValueCodec::encodePayload(const Value& value, Bytes& out) {
    switch (value.kind()) {
    case Value::Kind::Null:
        out.push_back(Null);
        return;
    case Value::Kind::Bool:
        out.push_back(*value.asBool() ? True : False);
        return;
    case Value::Kind::Int64: {
        const auto n = static_cast<uint64_t>(*value.asInt64());
        out.push_back(Int64);
        // Zig-zag keeps small negative numbers short: -1 becomes 1, 1 becomes 2, -2 becomes 3. As
        // plain two's complement, -1 would take ten bytes.
        putVarint((n << 1) ^ (0 - (n >> 63)), out);
        return;
    }
    case Value::Kind::Double:
        out.push_back(Double);
        putFixed(std::bit_cast<uint64_t>(*value.asDouble()), 8, out);
        return;
    case Value::Kind::String:
        out.push_back(String);
        putText(*value.asString(), out);
        return;
    case Value::Kind::Bytes: {
        const Bytes& bytes = value.asBytes();
        out.push_back(Blob);
        putVarint(bytes.size(), out);
        out.insert(out.end(), bytes.begin(), bytes.end());
        return;
    }
    case Value::Kind::Array:
        out.push_back(List);
        putVarint(value.asArray().size(), out);
        for (const Value& item : value.asArray())
            encodePayload(item, out);
        return;
    case Value::Kind::Dictionary:
        out.push_back(Map);
        putVarint(value.asDictionary().size(), out);
        for (const auto& [key, item] : value.asDictionary()) {
            putText(key, out);
            encodePayload(item, out);
        }
        return;
    }
}

Result<Value> ValueCodec::decodePayload(std::span<const uint8_t> payload) {
    // The count checks bound the elements by the input size, but a decoded element can need more
    // memory than its bytes did, so allocation can still fail.
    try {
        Reader reader(payload);
        auto value = reader.value(0);
        if (!value)
            return fail(kFormatDomain, 0, "stored value: no value at byte " + std::to_string(reader.position()));
        if (!reader.atEnd())
            return fail(kFormatDomain, 0,
                        "stored value: bytes after the value at " + std::to_string(reader.position()));
        return std::move(*value);
    } catch (const std::bad_alloc&) {
        return fail(kFormatDomain, 0, "stored value: too large to hold");
    }
}

Bytes ValueCodec::encode(const Value& value) {
    // Room for the header comes first, so the payload is written in its final place and need not
    // move once its length and sum are known.
    Bytes out(kHeaderSize, 0);
    encodePayload(value, out);
    const auto payload = std::span<const uint8_t>(out).subspan(kHeaderSize);
    Bytes header;
    header.insert(header.end(), kMagic, kMagic + 4);
    header.push_back(kVersion);
    header.insert(header.end(), 3, 0);
    putFixed(payload.size(), 8, header);
    putFixed(crc(payload), 4, header);
    std::memcpy(out.data(), header.data(), kHeaderSize);
    return out;
}

Result<Value> ValueCodec::decode(std::span<const uint8_t> data) {
    // The size test has to come first: the indexing and the subspan calls below need all 20 header
    // bytes to be there.
    if (data.size() < kHeaderSize || std::memcmp(data.data(), kMagic, 4) != 0)
        return fail(kFormatDomain, 0, "stored value: no header");
    if (data[4] != kVersion || data[5] != 0 || data[6] != 0 || data[7] != 0)
        return fail(kFormatDomain, 0, "stored value: version " + std::to_string(data[4]));
    Reader header(data.subspan(8, 12));
    const auto length = header.fixed(8);
    const auto sum = header.fixed(4);
    const auto payload = data.subspan(kHeaderSize);
    if (!length || *length != payload.size())
        return fail(kFormatDomain, 0, "stored value: cut short");
    if (!sum || *sum != crc(payload))
        return fail(kFormatDomain, 0, "stored value: checksum mismatch");
    return decodePayload(payload);
}

} // namespace base
