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

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

using Bytes = std::vector<uint8_t>;

class Value;
class Dictionary;
using Array = std::vector<Value>;

class Value {
public:
    enum class Kind : uint8_t { Null, Bool, Int64, Double, String, Bytes, Array, Dictionary };

    Value() noexcept { setNull(); }
    Value(std::nullptr_t) noexcept { setNull(); }
    Value(bool b) noexcept;
    // Every integer type; an unsigned value above the int64 range is kept as a double.
    template <std::integral T>
    requires(!std::same_as<T, bool>) Value(T number)
    noexcept;
    Value(double number) noexcept;
    Value(float number) noexcept : Value(static_cast<double>(number)) {}
    Value(const char* text);
    Value(char* text) : Value(static_cast<const char*>(text)) {}
    Value(std::string_view text);
    Value(const std::string& text) : Value(std::string_view(text)) {}
    Value(Bytes bytes);
    Value(Array array);
    Value(Dictionary dictionary);
    // A pointer other than a text would otherwise turn into a bool.
    template <class T> Value(T*) = delete;

    Value(const Value& other) noexcept;
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other) noexcept;
    Value& operator=(Value&& other) noexcept;
    ~Value() {
        if (hasNode())
            releaseNode();
    }

    // A null value to return by reference.
    static const Value& null();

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
    // The contents of a bytes, array or dictionary value; an empty one for any other kind.
    const Bytes& asBytes() const& noexcept;
    const Array& asArray() const& noexcept;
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
    void set(std::string key, Value value);
    bool erase(std::string_view key);
    void append(Value value);
    Dictionary& mutableDictionary();
    Array& mutableArray();

    // Same kind and contents; an int64 and a double are equal when they denote the same number.
    friend bool operator==(const Value& a, const Value& b) noexcept;

    void swap(Value& other) noexcept;

private:
    struct Node;
    struct StringNode;
    struct BytesNode;
    struct ArrayNode;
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
    void setInteger(int64_t number) noexcept;
    // Inline, so that destroying the many values that own no storage costs no call.
    bool hasNode() const noexcept { return tag() >= Tag::String && tag() <= Tag::Dictionary; }
    void retain() const noexcept;
    void release() noexcept;
    void releaseNode() noexcept;
    template <class N> N& detach();
};

// Sorted string keys to values; iterates in key order. Built from entries in any order (a later duplicate
// key wins), looked up by binary search.
class Dictionary {
public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);
    // Takes entries in any order; when a key repeats the later entry wins.
    static Dictionary fromEntries(std::vector<Entry> entries);
    // Takes entries whose keys are already strictly ascending, as a reader that sorted them hands them over;
    // spares fromEntries' check. Debug builds still check.
    static Dictionary fromSortedEntries(std::vector<Entry> entries);

    size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

    // The value under the key, a null value when missing.
    const Value& find(std::string_view key) const noexcept;
    bool contains(std::string_view key) const noexcept;
    // Adds or replaces.
    void set(std::string key, Value value);
    bool erase(std::string_view key);
    void clear() noexcept { entries_.clear(); }
    void reserve(size_t count) { entries_.reserve(count); }

    friend bool operator==(const Dictionary& a, const Dictionary& b) noexcept;

private:
    std::vector<Entry>::const_iterator lowerBound(std::string_view key) const noexcept;
    std::vector<Entry> entries_;
};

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

} // namespace base
