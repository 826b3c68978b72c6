#pragma once
// A dynamically typed value: null, bool, 64-bit integer, double, UTF-8 string, bytes, array or dictionary.
// It carries server JSON, archives, user defaults, notification user info and database rows.
//
// Copies are cheap: strings longer than a few bytes and every container live in shared immutable storage,
// copied only when a shared value is changed (copy on write). Reading one value from several threads is
// safe; changing one Value object while another thread reads that same object is not (as for std types).
//
// The accessors convert plainly and nothing more: the numeric kinds (bool, int64, double) convert among
// themselves, nothing converts from or to a string. Callers with their own lenient rules look at kind().
// Dictionary keys iterate in sorted (byte-wise) order.

#include <cassert>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

using Bytes = std::vector<uint8_t>;

class Value;
class ArrayView;
class Dictionary;
class DictionaryKey;
using Array = std::vector<Value>;

class Value {
public:
    enum class Kind : uint8_t { Null, Bool, Int64, Double, String, Bytes, Array, Dictionary };

    Value() noexcept { setNull(); }
    Value(std::nullptr_t) noexcept { setNull(); }
    Value(bool b) noexcept {
        wide_.tag = Tag::Bool;
        wide_.boolean = b;
    }
    // Every integer type; an unsigned value above the int64 range is kept as a double.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T number)
    noexcept;
    Value(double number) noexcept {
        wide_.tag = Tag::Double;
        wide_.real = number;
    }
    Value(float number) noexcept : Value(static_cast<double>(number)) {}
    Value(const char* text);
    Value(char* text) : Value(static_cast<const char*>(text)) {}
    Value(std::string_view text) {
        if (text.size() <= kShortCapacity)
            setShort(text);
        else
            setLong(text);
    }
    Value(const std::string& text) : Value(std::string_view(text)) {}
    Value(const DictionaryKey& key);
    Value(Bytes bytes);
    Value(Array array);
    Value(Dictionary dictionary);
    // A pointer other than a text would otherwise turn into a bool.
    template <class T> Value(T*) = delete;

    Value(const Value& other) noexcept {
        std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
        if (hasNode())
            retainNode();
    }
    Value(Value&& other) noexcept {
        std::memcpy(static_cast<void*>(this), &other, sizeof(Value));
        other.setNull();
    }
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value() {
        if (hasNode())
            releaseNode();
    }

    // A null value to return by reference.
    static const Value& null();
    // Builds the values of one parsed document (see DocumentBuilder below).
    class DocumentBuilder;

    Kind kind() const noexcept;
    bool isNull() const noexcept { return kind() == Kind::Null; }
    bool isBool() const noexcept { return kind() == Kind::Bool; }
    bool isInt64() const noexcept { return kind() == Kind::Int64; }
    bool isDouble() const noexcept { return kind() == Kind::Double; }
    // Int64 or Double; a bool is not a number here.
    bool isNumber() const noexcept { return isInt64() || isDouble(); }
    bool isString() const noexcept { return kind() == Kind::String; }
    bool isBytes() const noexcept { return kind() == Kind::Bytes; }
    bool isArray() const noexcept { return kind() == Kind::Array; }
    bool isDictionary() const noexcept { return kind() == Kind::Dictionary; }

    // Numbers: a bool, an int64 and a double convert to each other (a double to int64 truncates toward zero;
    // NaN and values out of the int64 range give nothing). Any other kind gives nothing.
    std::optional<bool> asBool() const noexcept;
    std::optional<int64_t> asInt64() const noexcept;
    std::optional<double> asDouble() const noexcept;
    // The text of a string value, nothing for any other kind. On a temporary Value the text is copied out.
    std::optional<std::string_view> asString() const& noexcept;
    std::optional<std::string> asString() const&&;
    // The contents of a bytes, array or dictionary value; an empty one for any other kind. An array's items are
    // seen through a view, valid while this value is neither changed nor destroyed: those of a read document
    // live in the document's memory.
    const Bytes& asBytes() const& noexcept;
    ArrayView asArray() const& noexcept;
    const Dictionary& asDictionary() const& noexcept;
    Bytes asBytes() const&&;
    Array asArray() const&&;
    Dictionary asDictionary() const&&;

    // Dictionary lookup: the value under the key, a null value when missing or when this is no dictionary.
    const Value& find(std::string_view key) const& noexcept;
    Value find(std::string_view key) const&&;
    const Value& operator[](std::string_view key) const& noexcept { return find(key); }
    Value operator[](std::string_view key) const&& { return std::move(*this).find(key); }
    bool contains(std::string_view key) const noexcept;
    // Array element: a null value when out of range or when this is no array.
    const Value& operator[](size_t index) const& noexcept;
    Value operator[](size_t index) const&&;
    // Number of elements of an array or entries of a dictionary, 0 for any other kind.
    size_t size() const noexcept;

    // Changes. The value becomes a dictionary (or array) first when it is not one; shared storage is copied
    // before the change, so other copies keep their contents.
    void set(DictionaryKey key, Value value);
    bool erase(std::string_view key);
    void append(Value value);
    Dictionary& mutableDictionary();
    Array& mutableArray();

    // Same kind and contents; an int64 and a double are equal when they denote the same number.
    friend bool operator==(const Value& a, const Value& b) noexcept;

    void swap(Value& other) noexcept;

private:
    struct Node;
    struct Block;
    struct StringNode;
    struct BytesNode;
    struct ArrayNode;
    struct DocumentArrayNode;
    struct DictionaryNode;

    // Storage kinds: the public kinds plus strings short enough to be kept inline. String to Dictionary, and
    // only they, own a node (hasNode).
    enum class Tag : uint8_t { Null, Bool, Int64, Double, String, Bytes, Array, Dictionary, ShortString };
    static constexpr size_t kShortCapacity = 14;

    struct Short {
        Tag tag;
        uint8_t size;
        char text[kShortCapacity];
    };
    struct Wide {
        Tag tag;
        uint8_t padding[7];
        union {
            bool boolean;
            int64_t integer;
            double real;
            Node* node;
        };
    };
    union {
        Short short_;
        Wide wide_;
    };

    Tag tag() const noexcept { return short_.tag; }
    void setNull() noexcept { wide_.tag = Tag::Null; }
    void setInteger(int64_t number) noexcept {
        wide_.tag = Tag::Int64;
        wide_.integer = number;
    }
    // Inline copies of a few bytes: a call to memcpy costs more than the copy.
    void setShort(std::string_view text) noexcept {
        short_.tag = Tag::ShortString;
        short_.size = static_cast<uint8_t>(text.size());
        copySmall(short_.text, text);
    }
    // Copies at most 16 bytes.
    static void copySmall(char* to, std::string_view text) noexcept {
        const size_t n = text.size();
        const char* from = text.data();
        if (n >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + n - 4, from + n - 4, 4);
        } else if (n > 0) {
            to[0] = from[0];
            to[n / 2] = from[n / 2];
            to[n - 1] = from[n - 1];
        }
    }
    void setLong(std::string_view text);
    // Inline, so that destroying the many values that own no storage costs no call.
    bool hasNode() const noexcept { return tag() >= Tag::String && tag() <= Tag::Dictionary; }
    void retainNode() const noexcept;
    void release() noexcept;
    void releaseNode() noexcept;
    template <class N> N& detach();
};

// The items of an array value, to read. toArray() copies them into an Array to keep or change.
class ArrayView {
public:
    using value_type = Value;
    using size_type = size_t;
    using const_iterator = const Value*;
    using iterator = const Value*;
    using const_reverse_iterator = std::reverse_iterator<const Value*>;
    using reverse_iterator = const_reverse_iterator;

    ArrayView() noexcept = default;
    ArrayView(const Value* items, size_t count) noexcept : items_(items), count_(count) {}
    ArrayView(const Array& items) noexcept : items_(items.data()), count_(items.size()) {}
    // A view of a temporary would outlive its items.
    ArrayView(Array&&) = delete;

    const Value* begin() const noexcept { return items_; }
    const Value* end() const noexcept { return items_ + count_; }
    const Value* cbegin() const noexcept { return begin(); }
    const Value* cend() const noexcept { return end(); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
    size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    const Value* data() const noexcept { return items_; }
    const Value& operator[](size_t index) const noexcept {
        assert(index < count_);
        return items_[index];
    }
    const Value& at(size_t index) const;
    const Value& front() const noexcept { return (*this)[0]; }
    const Value& back() const noexcept { return (*this)[count_ - 1]; }
    Array toArray() const { return Array(begin(), end()); }

    friend bool operator==(ArrayView a, ArrayView b) noexcept;

private:
    const Value* items_ = nullptr;
    size_t count_ = 0;
};

// A dictionary key, 16 bytes: up to 15 bytes of text kept inline, a longer text in a heap block of its own or
// in the block of the document it was read from (such a key is never moved: those dictionaries are not
// changed, and a copy of one owns its text). Reads as a std::string_view; always NUL-terminated.
class DictionaryKey {
public:
    DictionaryKey() noexcept { setInline({}); }
    DictionaryKey(std::string_view text) {
        if (text.size() <= kInline)
            setInline(text);
        else
            setLong(text);
    }
    DictionaryKey(const char* text) : DictionaryKey(std::string_view(text)) {}
    DictionaryKey(const std::string& text) : DictionaryKey(std::string_view(text)) {}
    DictionaryKey(const DictionaryKey& other) {
        if (other.isInline())
            std::memcpy(static_cast<void*>(this), &other, sizeof(DictionaryKey));
        else
            setLong(other.view());
    }
    DictionaryKey(DictionaryKey&& other) noexcept {
        std::memcpy(static_cast<void*>(this), &other, sizeof(DictionaryKey));
        other.setInline({});
    }
    DictionaryKey& operator=(const DictionaryKey& other) {
        if (this != &other)
            *this = DictionaryKey(other);
        return *this;
    }
    DictionaryKey& operator=(DictionaryKey&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(static_cast<void*>(this), &other, sizeof(DictionaryKey));
            other.setInline({});
        }
        return *this;
    }
    ~DictionaryKey() { release(); }

    std::string_view view() const noexcept {
        return isInline() ? std::string_view(inline_.text, kInline - inline_.tag)
                          : std::string_view(long_.text, long_.size);
    }
    operator std::string_view() const noexcept { return view(); }
    // Callers that keep or pass on a key as a std::string take it as one.
    operator std::string() const { return std::string(view()); }
    const char* c_str() const noexcept { return isInline() ? inline_.text : long_.text; }
    const char* data() const noexcept { return c_str(); }
    size_t size() const noexcept { return isInline() ? kInline - inline_.tag : long_.size; }
    bool empty() const noexcept { return size() == 0; }

    // Joined to text as a std::string is.
    template <class Text>
    requires(std::is_convertible_v<const Text&, std::string_view> &&
             !std::is_same_v<Text, DictionaryKey>) friend std::string
    operator+(const DictionaryKey& a, const Text& b) {
        std::string joined(a.view());
        joined += std::string_view(b);
        return joined;
    }
    template <class Text>
    requires(std::is_convertible_v<const Text&, std::string_view> &&
             !std::is_same_v<Text, DictionaryKey>) friend std::string
    operator+(const Text& a, const DictionaryKey& b) {
        std::string joined{std::string_view(a)};
        joined += b.view();
        return joined;
    }
    friend std::string operator+(const DictionaryKey& a, const DictionaryKey& b) { return a + b.view(); }
    friend bool operator==(const DictionaryKey& a, const DictionaryKey& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const DictionaryKey& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const DictionaryKey& a, const char* b) noexcept { return a.view() == b; }
    friend bool operator==(const DictionaryKey& a, const std::string& b) noexcept { return a.view() == b; }
    friend std::strong_ordering operator<=>(const DictionaryKey& a, const DictionaryKey& b) noexcept {
        return a.view() <=> b.view();
    }
    friend std::strong_ordering operator<=>(const DictionaryKey& a, std::string_view b) noexcept {
        return a.view() <=> b;
    }
    friend std::strong_ordering operator<=>(const DictionaryKey& a, const char* b) noexcept { return a.view() <=> b; }
    friend std::strong_ordering operator<=>(const DictionaryKey& a, const std::string& b) noexcept {
        return a.view() <=> b;
    }

private:
    friend class Dictionary;
    friend class Value::DocumentBuilder;
    static constexpr size_t kInline = 15;
    static constexpr uint8_t kOwned = 0x80;
    static constexpr uint8_t kBorrowed = 0x81;
    struct Inline {
        char text[kInline];
        uint8_t tag; // kInline - size: 0 for a full key, so that it ends the text too
    };
    struct Long {
        const char* text;
        uint32_t size;
        uint8_t padding[3];
        uint8_t tag;
    };
    union {
        Inline inline_;
        Long long_;
    };
    bool isInline() const noexcept { return inline_.tag <= kInline; }
    void setInline(std::string_view text) noexcept {
        std::memset(inline_.text, 0, sizeof inline_);
        const size_t n = text.size();
        const char* from = text.data();
        if (n >= 8) {
            std::memcpy(inline_.text, from, 8);
            std::memcpy(inline_.text + n - 8, from + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(inline_.text, from, 4);
            std::memcpy(inline_.text + n - 4, from + n - 4, 4);
        } else if (n > 0) {
            inline_.text[0] = from[0];
            inline_.text[n / 2] = from[n / 2];
            inline_.text[n - 1] = from[n - 1];
        }
        inline_.tag = static_cast<uint8_t>(kInline - n);
    }
    void setLong(std::string_view text);
    // A text that lives as long as this key (in a document's block): nothing to free.
    void setBorrowed(const char* text, size_t size) noexcept {
        long_.text = text;
        long_.size = static_cast<uint32_t>(size);
        long_.tag = kBorrowed;
    }
    void release() noexcept {
        if (inline_.tag == kOwned) [[unlikely]]
            releaseLong();
    }
    void releaseLong() noexcept;
};

// Sorted string keys to values; iterates in key order. Built from entries in any order (a later duplicate
// key wins), looked up by binary search.
class Dictionary {
public:
    using Key = DictionaryKey;
    using Entry = std::pair<Key, Value>;
    using const_iterator = const Entry*;

    Dictionary() noexcept = default;
    Dictionary(std::initializer_list<Entry> entries);
    Dictionary(const Dictionary& other);
    Dictionary(Dictionary&& other) noexcept;
    Dictionary& operator=(const Dictionary& other);
    Dictionary& operator=(Dictionary&& other) noexcept;
    ~Dictionary();

    // Takes entries in any order; when a key repeats the later entry wins.
    static Dictionary fromEntries(std::vector<Entry> entries);
    // Takes entries whose keys are already strictly ascending, as a reader that sorted them hands them over;
    // spares fromEntries' check. Debug builds still check.
    static Dictionary fromSortedEntries(std::vector<Entry> entries);

    size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const_iterator begin() const noexcept { return entries_; }
    const_iterator end() const noexcept { return entries_ + size_; }

    // The value under the key, a null value when missing.
    const Value& find(std::string_view key) const noexcept;
    bool contains(std::string_view key) const noexcept;
    // Adds or replaces.
    void set(DictionaryKey key, Value value);
    bool erase(std::string_view key);
    void clear() noexcept;
    void reserve(size_t count);

    friend bool operator==(const Dictionary& a, const Dictionary& b) noexcept;

private:
    friend class Value;
    friend class Value::DocumentBuilder;

    size_t lowerBound(std::string_view key) const noexcept;
    void grow(size_t capacity);
    void growForOne();
    // Entries live in one block of their own, sized by capacity_, or in the block of the document they were
    // read from (see Value::DocumentBuilder).
    Entry* entries_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

inline Value::Value(const DictionaryKey& key) : Value(key.view()) {}

template <std::integral T>
requires(!std::same_as<T, bool>) Value::Value(T number)
noexcept {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
        if (number > static_cast<T>(INT64_MAX)) {
            wide_.tag = Tag::Double;
            wide_.real = static_cast<double>(number);
            return;
        }
    }
    setInteger(static_cast<int64_t>(number));
}

// The values of one document that a reader turns into a tree: every string, array and dictionary of it lives
// in one block of memory, taken in large pieces and given back whole when the last value that refers into the
// block goes, instead of one allocation and one release per node. A value taken out of the tree keeps the
// whole block; a change to it copies what it changes out first, as for any shared value.
//
// The reader builds each value in its slot: the root slot first, then the slots that array() and entry()
// hand out, depth first. A slot holds nothing until it is written, once: by string(), scalar(), array(),
// dictionary() or relocate(). Slots hold no reference of their own: only what finish() returns, and the
// copies made of values from the tree, keep the block.
class Value::DocumentBuilder {
public:
    // `sizeHint`: the length of the text being read, which sizes the first piece of the block.
    explicit DocumentBuilder(size_t sizeHint);
    ~DocumentBuilder();
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;

    Value& root() noexcept { return root_; }
    // A value that owns no storage: null, a bool or a number.
    void scalar(Value& slot, const Value& value) noexcept {
        assert(!value.hasNode());
        std::memcpy(static_cast<void*>(&slot), &value, sizeof(Value));
    }
    void string(Value& slot, std::string_view text) {
        if (text.size() <= kShortCapacity)
            slot.setShort(text);
        else
            longString(slot, text);
    }
    // Gives the `count` slots of a new array.
    Value* array(Value& slot, size_t count);
    // A dictionary of room for `count` entries, filled with entry() in strictly ascending key order.
    Dictionary& dictionary(Value& slot, size_t count);
    Value& entry(Dictionary& dictionary, std::string_view key) {
        Dictionary::Entry* at = dictionary.entries_ + dictionary.size_++;
        assert(dictionary.size_ <= dictionary.capacity_);
        if (key.size() <= DictionaryKey::kInline) [[likely]]
            ::new (&at->first) DictionaryKey(key);
        else
            longKey(at->first, key);
        return at->second;
    }
    // A reader that knows where each key sorts writes the entries of a dictionary of `count` in any order:
    // each index once, with a key kept inline; then filled().
    Value& entryAt(Dictionary& dictionary, size_t index, const DictionaryKey& key) noexcept {
        assert(key.isInline() && index < dictionary.capacity_);
        Dictionary::Entry* at = dictionary.entries_ + index;
        std::memcpy(static_cast<void*>(&at->first), &key, sizeof(DictionaryKey));
        return at->second;
    }
    void filled(Dictionary& dictionary) noexcept { dictionary.size_ = dictionary.capacity_; }
    // The value written at `index` by entryAt().
    Value& placed(Dictionary& dictionary, size_t index) noexcept { return dictionary.entries_[index].second; }
    // Moves a value built in this document to another of its slots; `from` is never read again.
    void relocate(Value& from, Value& to) noexcept {
        std::memcpy(static_cast<void*>(&to), &from, sizeof(Value));
        from.setNull();
    }
    // Leaves a value begun in `slot` unfinished: the slot is null again, what was built stays in the block.
    void abandon(Value& slot) noexcept { slot.setNull(); }
    // The tree, which now holds the block; the builder is spent.
    Value finish();

private:
    void longString(Value& slot, std::string_view text);
    // A long key's text, copied into the block.
    void longKey(DictionaryKey& key, std::string_view text);

    Block* block_;
    Value root_;
};

} // namespace base
