#include "platform/base/Value.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

namespace base {

// Shared storage. A node is owned by the Values that point at it, counted in `refs`; a Value changes a node
// only while it is the one owner, so readers on other threads never see a change.
struct Value::Node {
    explicit Node(Tag t) : tag(t) {}
    std::atomic<size_t> refs{1};
    Tag tag;
};

// The text follows the header in the same allocation: one allocation per long string.
struct Value::StringNode : Node {
    explicit StringNode(size_t n) : Node(Tag::String), size(n) {}
    size_t size;
    char* text() { return reinterpret_cast<char*>(this + 1); }
    std::string_view view() { return {text(), size}; }

    static StringNode* make(std::string_view s) {
        void* memory = ::operator new(sizeof(StringNode) + s.size());
        auto* node = ::new (memory) StringNode(s.size());
        if (!s.empty())
            std::memcpy(node->text(), s.data(), s.size());
        return node;
    }
    static void destroy(StringNode* node) noexcept {
        node->~StringNode();
        ::operator delete(node);
    }
};

struct Value::BytesNode : Node {
    explicit BytesNode(Bytes b) : Node(Tag::Bytes), bytes(std::move(b)) {}
    Bytes bytes;
};

struct Value::ArrayNode : Node {
    explicit ArrayNode(Array a) : Node(Tag::Array), items(std::move(a)) {}
    Array items;
};

struct Value::DictionaryNode : Node {
    explicit DictionaryNode(Dictionary d) : Node(Tag::Dictionary), entries(std::move(d)) {}
    Dictionary entries;
};

namespace {

const Bytes kEmptyBytes;
const Array kEmptyArray;
const Dictionary kEmptyDictionary;
const Value kNull;

// Exact conversion of a double to int64: nothing for NaN and values outside the range.
std::optional<int64_t> truncated(double d) noexcept {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<int64_t>(d);
}

} // namespace

Value::Value(bool b) noexcept {
    wide_.tag = Tag::Bool;
    wide_.boolean = b;
}

Value::Value(double number) noexcept {
    wide_.tag = Tag::Double;
    wide_.real = number;
}

Value::Value(const char* text) : Value(text ? std::string_view(text) : std::string_view()) {}

Value::Value(std::string_view text) {
    if (text.size() <= kShortCapacity) {
        short_.tag = Tag::ShortString;
        short_.size = static_cast<uint8_t>(text.size());
        if (!text.empty())
            std::memcpy(short_.text, text.data(), text.size());
    } else {
        wide_.tag = Tag::String;
        wide_.node = StringNode::make(text);
    }
}

Value::Value(Bytes bytes) {
    wide_.tag = Tag::Bytes;
    wide_.node = new BytesNode(std::move(bytes));
}

Value::Value(Array array) {
    wide_.tag = Tag::Array;
    wide_.node = new ArrayNode(std::move(array));
}

Value::Value(Dictionary dictionary) {
    wide_.tag = Tag::Dictionary;
    wide_.node = new DictionaryNode(std::move(dictionary));
}

void Value::setInteger(int64_t number) noexcept {
    wide_.tag = Tag::Int64;
    wide_.integer = number;
}

Value::Value(const Value& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
    retain();
}

Value::Value(Value&& other) noexcept {
    std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
    other.setNull();
}

// Both assignments take the new contents out first: `other` may live inside the node that release() frees
// (as in `v = v["child"]`).
Value& Value::operator=(const Value& other) noexcept {
    if (this != &other) {
        Value copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this != &other) {
        Value taken;
        std::memcpy(static_cast<void*>(&taken), &other, sizeof(Value));
        other.setNull();
        release();
        std::memcpy(static_cast<void*>(this), &taken, sizeof(Value));
        taken.setNull();
    }
    return *this;
}

void Value::swap(Value& other) noexcept {
    Value temporary(std::move(other));
    other = std::move(*this);
    *this = std::move(temporary);
}

void Value::retain() const noexcept {
    if (hasNode())
        wide_.node->refs.fetch_add(1, std::memory_order_relaxed);
}

void Value::release() noexcept {
    if (hasNode())
        releaseNode();
}

void Value::releaseNode() noexcept {
    Node* node = wide_.node;
    setNull();
    if (node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    switch (node->tag) {
    case Tag::String:
        StringNode::destroy(static_cast<StringNode*>(node));
        break;
    case Tag::Bytes:
        delete static_cast<BytesNode*>(node);
        break;
    case Tag::Array:
        delete static_cast<ArrayNode*>(node);
        break;
    case Tag::Dictionary:
        delete static_cast<DictionaryNode*>(node);
        break;
    default:
        break;
    }
}

const Value& Value::null() {
    return kNull;
}

Value::Kind Value::kind() const noexcept {
    switch (tag()) {
    case Tag::Null:
        return Kind::Null;
    case Tag::Bool:
        return Kind::Bool;
    case Tag::Int64:
        return Kind::Int64;
    case Tag::Double:
        return Kind::Double;
    case Tag::String:
    case Tag::ShortString:
        return Kind::String;
    case Tag::Bytes:
        return Kind::Bytes;
    case Tag::Array:
        return Kind::Array;
    case Tag::Dictionary:
        return Kind::Dictionary;
    }
    return Kind::Null;
}

std::optional<bool> Value::asBool() const noexcept {
    switch (tag()) {
    case Tag::Bool:
        return wide_.boolean;
    case Tag::Int64:
        return wide_.integer != 0;
    case Tag::Double:
        return wide_.real != 0;
    default:
        return std::nullopt;
    }
}

std::optional<int64_t> Value::asInt64() const noexcept {
    switch (tag()) {
    case Tag::Bool:
        return wide_.boolean ? 1 : 0;
    case Tag::Int64:
        return wide_.integer;
    case Tag::Double:
        return truncated(wide_.real);
    default:
        return std::nullopt;
    }
}

std::optional<double> Value::asDouble() const noexcept {
    switch (tag()) {
    case Tag::Bool:
        return wide_.boolean ? 1.0 : 0.0;
    case Tag::Int64:
        return static_cast<double>(wide_.integer);
    case Tag::Double:
        return wide_.real;
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> Value::asString() const& noexcept {
    if (tag() == Tag::ShortString)
        return std::string_view(short_.text, short_.size);
    if (tag() == Tag::String)
        return static_cast<StringNode*>(wide_.node)->view();
    return std::nullopt;
}

std::optional<std::string> Value::asString() const&& {
    if (auto text = asString())
        return std::string(*text);
    return std::nullopt;
}

const Bytes& Value::asBytes() const& noexcept {
    return tag() == Tag::Bytes ? static_cast<BytesNode*>(wide_.node)->bytes : kEmptyBytes;
}

const Array& Value::asArray() const& noexcept {
    return tag() == Tag::Array ? static_cast<ArrayNode*>(wide_.node)->items : kEmptyArray;
}

const Dictionary& Value::asDictionary() const& noexcept {
    return tag() == Tag::Dictionary ? static_cast<DictionaryNode*>(wide_.node)->entries : kEmptyDictionary;
}

Bytes Value::asBytes() const&& {
    return asBytes();
}
Array Value::asArray() const&& {
    return asArray();
}
Dictionary Value::asDictionary() const&& {
    return asDictionary();
}

const Value& Value::find(std::string_view key) const& noexcept {
    return asDictionary().find(key);
}

Value Value::find(std::string_view key) const&& {
    return find(key);
}

bool Value::contains(std::string_view key) const noexcept {
    return asDictionary().contains(key);
}

const Value& Value::operator[](size_t index) const& noexcept {
    const Array& items = asArray();
    return index < items.size() ? items[index] : kNull;
}

Value Value::operator[](size_t index) const&& {
    return (*this)[index];
}

size_t Value::size() const noexcept {
    if (tag() == Tag::Array)
        return asArray().size();
    if (tag() == Tag::Dictionary)
        return asDictionary().size();
    return 0;
}

template <class N> N& Value::detach() {
    auto* node = static_cast<N*>(wide_.node);
    if (node->refs.load(std::memory_order_acquire) == 1)
        return *node;
    Value copy;
    copy.wide_.tag = tag();
    if constexpr (std::is_same_v<N, ArrayNode>)
        copy.wide_.node = new ArrayNode(node->items);
    else
        copy.wide_.node = new DictionaryNode(node->entries);
    *this = std::move(copy);
    return *static_cast<N*>(wide_.node);
}

Dictionary& Value::mutableDictionary() {
    if (tag() != Tag::Dictionary)
        *this = Value(Dictionary());
    return detach<DictionaryNode>().entries;
}

Array& Value::mutableArray() {
    if (tag() != Tag::Array)
        *this = Value(Array());
    return detach<ArrayNode>().items;
}

void Value::set(std::string key, Value value) {
    mutableDictionary().set(std::move(key), std::move(value));
}

bool Value::erase(std::string_view key) {
    if (!contains(key))
        return false;
    return mutableDictionary().erase(key);
}

void Value::append(Value value) {
    mutableArray().push_back(std::move(value));
}

bool operator==(const Value& a, const Value& b) noexcept {
    using Kind = Value::Kind;
    const Kind ka = a.kind();
    const Kind kb = b.kind();
    if (ka != kb) {
        if (ka == Kind::Int64 && kb == Kind::Double)
            return truncated(b.wide_.real) == a.wide_.integer && std::trunc(b.wide_.real) == b.wide_.real;
        if (ka == Kind::Double && kb == Kind::Int64)
            return b == a;
        return false;
    }
    if (a.hasNode() && b.hasNode() && a.wide_.node == b.wide_.node)
        return true;
    switch (ka) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return a.wide_.boolean == b.wide_.boolean;
    case Kind::Int64:
        return a.wide_.integer == b.wide_.integer;
    case Kind::Double:
        return a.wide_.real == b.wide_.real;
    case Kind::String:
        return *a.asString() == *b.asString();
    case Kind::Bytes:
        return a.asBytes() == b.asBytes();
    case Kind::Array:
        return a.asArray() == b.asArray();
    case Kind::Dictionary:
        return a.asDictionary() == b.asDictionary();
    }
    return false;
}

// Dictionary

Dictionary::Dictionary(std::initializer_list<Entry> entries)
    : Dictionary(fromEntries(std::vector<Entry>(entries.begin(), entries.end()))) {}

Dictionary Dictionary::fromEntries(std::vector<Entry> entries) {
    auto byKey = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    // Readers of sorted sources (JSON, stored values) hand over entries in order: one pass tells.
    const bool ordered = std::adjacent_find(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
                             return !byKey(a, b);
                         }) == entries.end();
    if (!ordered) {
        // Objects are small: an insertion sort is quick and, being stable, lets the later duplicate win below.
        if (entries.size() <= 32) {
            for (size_t i = 1; i < entries.size(); ++i) {
                if (!byKey(entries[i], entries[i - 1]))
                    continue;
                Entry moving = std::move(entries[i]);
                size_t j = i;
                do {
                    entries[j] = std::move(entries[j - 1]);
                    --j;
                } while (j > 0 && byKey(moving, entries[j - 1]));
                entries[j] = std::move(moving);
            }
        } else {
            std::stable_sort(entries.begin(), entries.end(), byKey);
        }
        size_t out = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first)
                continue;
            if (out != i)
                entries[out] = std::move(entries[i]);
            ++out;
        }
        entries.resize(out);
    }
    Dictionary result;
    result.entries_ = std::move(entries);
    return result;
}

Dictionary Dictionary::fromSortedEntries(std::vector<Entry> entries) {
    assert(std::adjacent_find(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return !(a.first < b.first); }) == entries.end());
    Dictionary result;
    result.entries_ = std::move(entries);
    return result;
}

std::vector<Dictionary::Entry>::const_iterator Dictionary::lowerBound(std::string_view key) const noexcept {
    return std::lower_bound(entries_.begin(), entries_.end(), key,
                            [](const Entry& entry, std::string_view k) { return std::string_view(entry.first) < k; });
}

const Value& Dictionary::find(std::string_view key) const noexcept {
    auto it = lowerBound(key);
    return it != entries_.end() && it->first == key ? it->second : kNull;
}

bool Dictionary::contains(std::string_view key) const noexcept {
    auto it = lowerBound(key);
    return it != entries_.end() && it->first == key;
}

void Dictionary::set(std::string key, Value value) {
    auto it = entries_.begin() + (lowerBound(key) - entries_.cbegin());
    if (it != entries_.end() && it->first == key)
        it->second = std::move(value);
    else
        entries_.emplace(it, std::move(key), std::move(value));
}

bool Dictionary::erase(std::string_view key) {
    auto it = lowerBound(key);
    if (it == entries_.end() || it->first != key)
        return false;
    entries_.erase(it);
    return true;
}

bool operator==(const Dictionary& a, const Dictionary& b) noexcept {
    return a.entries_ == b.entries_;
}

} // namespace base
