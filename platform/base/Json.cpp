#include "platform/base/Json.h"

#include "platform/base/Base64.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace base {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Json::kKeptParserLimit stays below the pinyin table (247 KiB, read once at start), whose parser would
// otherwise hold 3.7 MiB for good.
// Kept parsers, taken by whichever thread reads next: memory follows the reads running at one time, not
// every thread that ever read a page.
constexpr size_t kKeptParsers = 2;

// Turns the parsed document into Values through the parser's public element interface, all of them in the
// document's one block (Value::DocumentBuilder). An object whose keys are those of an object read before (in
// this document or an earlier one), in the same order, is read in one pass, each value written straight to
// its sorted place; any other object's fields are collected in reading order as light references and sorted
// only when they are not in key order already. Either way each value is built once, in its final place, and
// every container gets its exact size at once.
class DomReader {
    struct Field {
        std::string_view key;
        uint64_t prefix; // the key's first 8 bytes, big-endian and zero-padded: compares as the bytes do
        simdjson::dom::element value;
    };
    // Scratch of one nesting level, kept between objects.
    struct Level {
        std::vector<Field> fields;
        std::vector<uint32_t> order; // indexes into fields
        std::vector<Value*> built;   // values read before an object's keys turned out to differ from a shape's
    };
    // Orders that sorted earlier objects, two for each size class.
    static constexpr size_t kOrderSlots = 8;
    // A short key's bytes as two words, which overlap for keys under 16 bytes: compared with a key's text
    // without looking at its length three times.
    struct KeyWords {
        uint64_t first;
        uint64_t last;
        uint64_t size;
    };
    // The keys of objects read before, in reading order, with the place of each in key order; replies
    // repeat a few object shapes many times over. Two for each number of keys and first key (hashed).
    struct ShapeKey {
        KeyWords words;
        size_t place;
        DictionaryKey key;
    };
    struct Shape {
        std::vector<ShapeKey> keys;
        size_t count = 0;     // of keys, kept apart to spare a division
        uint32_t readers = 0; // objects being read with it: a nested object must not replace it
    };
    struct ShapePair {
        std::array<Shape, 2> ways;
        size_t newest = 0;
    };
    static constexpr size_t kShapePairBits = 4;
    static constexpr size_t kShapePairs = size_t(1) << kShapePairBits;
    static constexpr size_t kShortKey = 15;

public:
    // What a reader learns and the scratch it uses, kept for the next document read with the same parser:
    // replies repeat their shapes, and a read then allocates nothing of its own.
    struct Memory {
        std::vector<std::unique_ptr<Level>> levels; // stable addresses while deeper levels are added
        std::array<std::vector<uint32_t>, kOrderSlots> orders;
        std::array<ShapePair, kShapePairs> shapes;

        // Memory grown by an unusual document (thousands of keys in one object, deep nesting) is not kept.
        bool small() const noexcept;
    };

    DomReader(Value::DocumentBuilder& builder, Memory& memory)
        : builder_(builder), levels_(memory.levels), orders_(memory.orders), shapes_(memory.shapes) {}

    // Scalars inline (the unity build is too big for the compiler to choose so); containers out of line,
    // where the recursion is. `slot` holds nothing yet: every kind writes it whole, null too.
    [[gnu::always_inline]] void value(simdjson::dom::element element, Value& slot) {
        using Type = simdjson::dom::element_type;
        switch (element.type()) {
        case Type::OBJECT:
            object(element.get_object().value_unsafe(), slot);
            return;
        case Type::ARRAY:
            array(element.get_array().value_unsafe(), slot);
            return;
        case Type::STRING:
            builder_.string(slot, element.get_string().value_unsafe());
            return;
        case Type::INT64:
            ::new (&slot) Value(element.get_int64().value_unsafe());
            return;
        case Type::UINT64: // above the int64 range: a double, as larger integers are
            ::new (&slot) Value(static_cast<double>(element.get_uint64().value_unsafe()));
            return;
        case Type::DOUBLE:
            ::new (&slot) Value(element.get_double().value_unsafe());
            return;
        case Type::BOOL:
            ::new (&slot) Value(element.get_bool().value_unsafe());
            return;
        case Type::NULL_VALUE:
            ::new (&slot) Value();
            return;
        }
    }

private:
    [[gnu::always_inline]] static uint64_t prefixOf(std::string_view key) {
        const size_t n = key.size();
        const auto* bytes = reinterpret_cast<const unsigned char*>(key.data());
        static_assert(std::endian::native == std::endian::little);
        if (n >= 8) {
            uint64_t word;
            std::memcpy(&word, bytes, sizeof word);
            return __builtin_bswap64(word);
        }
        if (n >= 4) { // two loads that overlap in the middle
            uint32_t first;
            uint32_t last;
            std::memcpy(&first, bytes, sizeof first);
            std::memcpy(&last, bytes + n - 4, sizeof last);
            return uint64_t(__builtin_bswap32(first)) << 32 | uint64_t(__builtin_bswap32(last)) << (64 - 8 * n);
        }
        uint64_t prefix = 0;
        for (size_t k = 0; k < n; ++k)
            prefix |= uint64_t(bytes[k]) << (56 - 8 * k);
        return prefix;
    }

    // Byte-wise key order, as std::string compares; most keys differ within their first 8 bytes.
    [[gnu::always_inline]] static bool less(const Field& a, const Field& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return a.key < b.key;
    }

    [[gnu::noinline]] void array(simdjson::dom::array items, Value& slot) {
        size_t count = items.size();
        if (count >= kSaturatedCount) {
            count = 0;
            for ([[maybe_unused]] simdjson::dom::element element : items)
                ++count;
        }
        Value* item = builder_.array(slot, count);
        for (simdjson::dom::element element : items)
            value(element, *item++);
    }

    [[gnu::noinline]] void object(simdjson::dom::object object, Value& slot) {
        const size_t count = object.size();
        if (depth_ == levels_.size())
            levels_.push_back(std::make_unique<Level>());
        Level& level = *levels_[depth_];
        // Values read with a shape whose keys turned out to differ later on, in reading order: level.built.
        size_t built = 0;
        ShapePair* shapes = nullptr;
        if (count > 0 && count < kSaturatedCount) {
            const KeyWords first = wordsOf((*object.begin()).key);
            shapes = &shapes_[pairOf(count, first)];
            for (Shape& shape : shapes->ways) {
                if (shape.count == count && sameShape(object, first, shape, slot, level, built))
                    return;
            }
        }
        std::vector<Field>& fields = level.fields;
        fields.clear();
        bool ascending = true;
        bool shortKeys = true;
        for (const simdjson::dom::key_value_pair field : object) {
            fields.push_back({field.key, prefixOf(field.key), field.value});
            shortKeys = shortKeys && field.key.size() <= kShortKey;
            ascending = ascending && (fields.size() == 1 || less(fields[fields.size() - 2], fields.back()));
        }
        const Field* field = fields.data();
        ++depth_;
        const uint32_t* order = nullptr;
        size_t kept = fields.size();
        auto take = [&](size_t k, Value& to) {
            if (k < built)
                builder_.relocate(*level.built[k], to);
            else
                value(field[k].value, to);
        };
        if (ascending) {
            Dictionary& entries = builder_.dictionary(slot, kept);
            for (size_t k = 0; k < kept; ++k)
                take(k, builder_.entry(entries, field[k].key));
        } else {
            kept = orderOf(fields, level.order);
            order = level.order.data();
            Dictionary& entries = builder_.dictionary(slot, kept);
            for (size_t k = 0; k < kept; ++k)
                take(order[k], builder_.entry(entries, field[order[k]].key));
        }
        --depth_;
        if (shapes && shortKeys && kept == fields.size())
            remember(*shapes, fields, order);
    }

    // An object whose keys are a known shape's, in the same order: each value goes straight to its sorted
    // place. The first `built` values were read already (level.built), with another shape whose keys begin
    // as the object's do. False when a key differs, leaving the slot null; the values read so far stay in
    // the document and level.built and `built` say where, so that none is read twice.
    bool sameShape(simdjson::dom::object object, const KeyWords& first, Shape& shape, Value& slot, Level& level,
                   size_t& built) {
        const ShapeKey* key = shape.keys.data();
        // Most shapes that differ do so in the first key: nothing is made for them.
        if (!sameWords(first, key[0].words))
            return false;
        auto field = object.begin();
        for (size_t k = 1; k < built; ++k) {
            if (!sameKey((++field).key(), key[k].words))
                return false;
        }
        Dictionary& entries = builder_.dictionary(slot, shape.count);
        for (size_t k = 0; k < built; ++k)
            builder_.relocate(*level.built[k], builder_.entryAt(entries, key[k].place, key[k].key));
        ++shape.readers;
        ++depth_;
        size_t k = built;
        if (k == 0) { // its key was compared above
            value(field.value(), builder_.entryAt(entries, key[0].place, key[0].key));
            k = 1;
        }
        ++field;
        for (const auto end = object.end(); field != end; ++field, ++k) {
            if (!sameKey(field.key(), key[k].words)) [[unlikely]] {
                level.built.resize(k);
                for (size_t j = 0; j < k; ++j)
                    level.built[j] = &builder_.placed(entries, key[j].place);
                built = k;
                --depth_;
                --shape.readers;
                builder_.abandon(slot);
                return false;
            }
            value(field.value(), builder_.entryAt(entries, key[k].place, key[k].key));
        }
        --depth_;
        --shape.readers;
        builder_.filled(entries);
        return true;
    }

    // Keeps the keys of an object just read (short and each once), in reading order, with their sorted places.
    void remember(ShapePair& shapes, const std::vector<Field>& fields, const uint32_t* order) {
        size_t way = 1 - shapes.newest;
        if (shapes.ways[way].readers > 0)
            way = shapes.newest;
        Shape& shape = shapes.ways[way];
        if (shape.readers > 0)
            return;
        shapes.newest = way;
        const size_t n = fields.size();
        shape.keys.resize(n);
        shape.count = n;
        for (size_t k = 0; k < n; ++k) { // k: the place in key order
            const size_t read = order ? order[k] : k;
            shape.keys[read] = {wordsOf(fields[read].key), k, DictionaryKey(fields[read].key)};
        }
    }

    // Of a key of at most 16 bytes; of two keys of one length, equal words mean equal bytes.
    [[gnu::always_inline]] static KeyWords wordsOf(std::string_view text) {
        const size_t n = text.size();
        const char* a = text.data();
        KeyWords words{0, 0, n};
        if (n >= 8) {
            std::memcpy(&words.first, a, 8);
            std::memcpy(&words.last, a + n - 8, 8);
        } else if (n >= 4) {
            uint32_t first;
            uint32_t last;
            std::memcpy(&first, a, 4);
            std::memcpy(&last, a + n - 4, 4);
            words.first = first;
            words.last = last;
        } else if (n > 0) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(a);
            words.first = bytes[0] | uint64_t(bytes[n / 2]) << 8 | uint64_t(bytes[n - 1]) << 16;
        }
        return words;
    }

    [[gnu::always_inline]] static bool sameKey(std::string_view text, const KeyWords& key) {
        if (text.size() != key.size)
            return false;
        const KeyWords words = wordsOf(text);
        return words.first == key.first && words.last == key.last;
    }

    static bool sameWords(const KeyWords& a, const KeyWords& b) {
        return a.size == b.size && a.first == b.first && a.last == b.last;
    }

    // The pair of shapes that objects of this many keys beginning with this key use.
    static size_t pairOf(size_t count, const KeyWords& first) {
        const uint64_t mixed = first.first ^ std::rotl(first.last, 17) ^ (first.size << 40) ^ count;
        return static_cast<size_t>((mixed * 0x9E3779B97F4A7C15) >> (64 - kShapePairBits));
    }

    // Fills `order` with the fields to keep, in key order, and gives their number. Replies repeat a few object
    // shapes many times over: an order that sorted an object of the same size before is tried first, and
    // taken when it sorts this one strictly (so that no key repeats either).
    size_t orderOf(const std::vector<Field>& fields, std::vector<uint32_t>& order) {
        const size_t n = fields.size();
        order.resize(n);
        std::vector<uint32_t>* slots = &orders_[n % (kOrderSlots / 2) * 2];
        for (size_t way = 0; way < 2; ++way) {
            const std::vector<uint32_t>& known = slots[way];
            if (known.size() == n && sortsStrictly(fields, known.data())) {
                std::copy(known.begin(), known.end(), order.begin());
                return n;
            }
        }
        // Stable, so that of repeated keys the last one stays last; objects are small: insertion sort.
        for (uint32_t k = 0; k < n; ++k)
            order[k] = k;
        auto byKey = [&](uint32_t a, uint32_t b) { return less(fields[a], fields[b]); };
        if (n > 32) {
            std::stable_sort(order.begin(), order.end(), byKey);
        } else {
            for (size_t k = 1; k < n; ++k) {
                const uint32_t moving = order[k];
                size_t j = k;
                for (; j > 0 && byKey(moving, order[j - 1]); --j)
                    order[j] = order[j - 1];
                order[j] = moving;
            }
        }
        // Of repeated keys the last one wins.
        size_t kept = 0;
        for (size_t k = 0; k < n; ++k) {
            if (k + 1 < n && fields[order[k + 1]].key == fields[order[k]].key)
                continue;
            order[kept++] = order[k];
        }
        if (kept == n) {
            slots[1] = std::move(slots[0]);
            slots[0].assign(order.begin(), order.end());
        }
        return kept;
    }

    static bool sortsStrictly(const std::vector<Field>& fields, const uint32_t* order) {
        const Field* field = fields.data();
        for (size_t k = 1; k < fields.size(); ++k) {
            if (!less(field[order[k - 1]], field[order[k]]))
                return false;
        }
        return true;
    }

    // What simdjson's array size() gives for an array of this many items or more.
    static constexpr size_t kSaturatedCount = 0xFFFFFF;

    Value::DocumentBuilder& builder_;
    std::vector<std::unique_ptr<Level>>& levels_;
    size_t depth_ = 0;
    std::array<std::vector<uint32_t>, kOrderSlots>& orders_;
    std::array<ShapePair, kShapePairs>& shapes_;
};

bool DomReader::Memory::small() const noexcept {
    constexpr size_t kKeptLevels = 64;
    constexpr size_t kKeptBytes = 64 << 10;
    if (levels.size() > kKeptLevels)
        return false;
    size_t bytes = 0;
    for (const auto& level : levels) {
        bytes += level->fields.capacity() * sizeof(Field) + level->order.capacity() * sizeof(uint32_t) +
                 level->built.capacity() * sizeof(Value*);
    }
    for (const auto& order : orders)
        bytes += order.capacity() * sizeof(uint32_t);
    for (const ShapePair& pair : shapes) {
        for (const Shape& shape : pair.ways)
            bytes += shape.keys.capacity() * sizeof(ShapeKey);
    }
    return bytes <= kKeptBytes;
}

// A parser with what the reader kept from the documents it read before.
struct Reading {
    simdjson::dom::parser parser;
    DomReader::Memory memory;
};

simdjson::error_code prepare(simdjson::dom::parser& parser) {
    return parser.allocate(simdjson::SIMDJSON_PADDING * 64, Json::kMaxDepth);
}

class ReadingPool {
public:
    static ReadingPool& sharedInstance() {
        static NoDestructor<ReadingPool> pool;
        static const ResetRegistry::Registration reset("base::Json reading pool", [] { pool->drop(); });
        return *pool;
    }

    // A kept reading, else a new one; nothing when its parser cannot be prepared.
    std::unique_ptr<Reading> take() {
        {
            std::lock_guard lock(mutex_);
            if (!kept_.empty()) {
                auto reading = std::move(kept_.back());
                kept_.pop_back();
                return reading;
            }
        }
        auto reading = std::make_unique<Reading>();
        if (prepare(reading->parser))
            return nullptr;
        return reading;
    }

    // Only after a read that ended: one cut short by an exception left the reader's memory half-way.
    void give(std::unique_ptr<Reading> reading) {
        if (reading->parser.capacity() > Json::kKeptParserLimit)
            return;
        if (!reading->memory.small())
            reading->memory = {};
        std::lock_guard lock(mutex_);
        if (kept_.size() < kKeptParsers)
            kept_.push_back(std::move(reading));
    }

    void drop() {
        std::lock_guard lock(mutex_);
        kept_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Reading>> kept_;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The reader stores integers in 64 bits and refuses longer ones; the platform reader accepts them as
// floating-point numbers. Marks every integer outside the 64-bit range as a decimal by appending ".0".
std::string widenBigIntegers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            size_t end = i + 1;
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
            out.append(text.substr(i, end - i));
            i = end;
        } else if (c == '-' || isDigit(c)) {
            size_t end = i + 1;
            while (end < text.size() && isDigit(text[end]))
                ++end;
            std::string_view token = text.substr(i, end - i);
            out.append(token);
            i = end;
            const bool fraction = end < text.size() && (text[end] == '.' || text[end] == 'e' || text[end] == 'E');
            if (fraction) {
                while (i < text.size() &&
                       (isDigit(text[i]) || std::string_view(".eE+-").find(text[i]) != std::string_view::npos))
                    out.push_back(text[i++]);
            } else if (token.size() > 1 || isDigit(token[0])) {
                int64_t signedValue = 0;
                uint64_t unsignedValue = 0;
                const char* first = token.data();
                const char* last = token.data() + token.size();
                const bool fits = token[0] == '-' ? std::from_chars(first, last, signedValue).ec == std::errc()
                                                  : std::from_chars(first, last, unsignedValue).ec == std::errc();
                if (!fits)
                    out.append(".0");
            }
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

Unexpected<Status> failure(simdjson::error_code error, std::string message = {}) {
    return fail(Json::kDomain, static_cast<int64_t>(error), message.empty() ? simdjson::error_message(error) : message);
}

Result<Value> parse(Reading& reading, std::string_view text) {
    simdjson::dom::parser& parser = reading.parser;
    simdjson::dom::element root;
    simdjson::error_code error = parser.parse(text.data(), text.size()).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        std::string widened = widenBigIntegers(text);
        if (widened.size() != text.size())
            error = parser.parse(widened).get(root);
    }
    if (error)
        return failure(error);
    Value::DocumentBuilder builder(text.size());
    DomReader(builder, reading.memory).value(root, builder.root());
    return builder.finish();
}

// Writing

void writeString(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    size_t runStart = 0;
    size_t i = 0;
    auto flush = [&] { out.append(text.substr(runStart, i - runStart)); };
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/' && c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // A valid UTF-8 sequence stays as it is; anything else becomes U+FFFD.
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            bool valid = length > 0 && c <= 0xF4 && i + length <= text.size();
            for (size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid && length >= 3) {
                const auto c1 = static_cast<unsigned char>(text[i + 1]);
                if (c == 0xE0)
                    valid = c1 >= 0xA0; // overlong
                else if (c == 0xED)
                    valid = c1 < 0xA0; // surrogates
                else if (c == 0xF0)
                    valid = c1 >= 0x90; // overlong
                else if (c == 0xF4)
                    valid = c1 < 0x90; // above U+10FFFF
            }
            if (valid) {
                i += length;
                continue;
            }
            flush();
            out.append("\xEF\xBF\xBD");
            runStart = ++i;
            continue;
        }
        flush();
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, sizeof escape);
        }
        }
        runStart = ++i;
    }
    flush();
    out.push_back('"');
}

void writeBase64(const Bytes& bytes, std::string& out) {
    out.push_back('"');
    base64::appendEncoded(bytes, out);
    out.push_back('"');
}

void writeDouble(double d, std::string& out) {
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    char buffer[64];
    const bool whole = std::trunc(d) == d && std::fabs(d) < 1e21;
    const auto result = whole ? std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, d);
    out.append(buffer, result.ptr);
}

void writeValue(const Value& value, std::string& out) {
    switch (value.kind()) {
    case Value::Kind::Null:
        out.append("null");
        return;
    case Value::Kind::Bool:
        out.append(*value.asBool() ? "true" : "false");
        return;
    case Value::Kind::Int64: {
        char buffer[24];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, *value.asInt64()).ptr);
        return;
    }
    case Value::Kind::Double:
        writeDouble(*value.asDouble(), out);
        return;
    case Value::Kind::String:
        writeString(*value.asString(), out);
        return;
    case Value::Kind::Bytes:
        writeBase64(value.asBytes(), out);
        return;
    case Value::Kind::Array: {
        out.push_back('[');
        bool first = true;
        for (const Value& item : value.asArray()) {
            if (!first)
                out.push_back(',');
            first = false;
            writeValue(item, out);
        }
        out.push_back(']');
        return;
    }
    case Value::Kind::Dictionary: {
        out.push_back('{');
        bool first = true;
        for (const auto& [key, item] : value.asDictionary()) {
            if (!first)
                out.push_back(',');
            first = false;
            writeString(key, out);
            out.push_back(':');
            writeValue(item, out);
        }
        out.push_back('}');
        return;
    }
    }
}

} // namespace

Result<Value> Json::read(std::string_view text) {
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    // simdjson copies the text even when it is empty, and copying from a null pointer is undefined.
    if (text.empty())
        return failure(simdjson::EMPTY, "empty text");
    try {
        if (text.size() > Json::kKeptParserLimit) {
            auto reading = std::make_unique<Reading>();
            if (auto error = prepare(reading->parser))
                return failure(error);
            return parse(*reading, text);
        }
        auto& pool = ReadingPool::sharedInstance();
        auto reading = pool.take();
        if (!reading)
            return failure(simdjson::MEMALLOC);
        auto result = parse(*reading, text);
        pool.give(std::move(reading));
        return result;
    } catch (const std::bad_alloc&) {
        return failure(simdjson::MEMALLOC);
    }
}

Result<Value> Json::read(std::span<const uint8_t> bytes) {
    return read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string Json::write(const Value& value) {
    std::string out;
    write(value, out);
    return out;
}

void Json::write(const Value& value, std::string& out) {
    writeValue(value, out);
}

} // namespace base
