#include "platform/base/Value.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ThreadExit.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace base {

namespace {

// Values are made and dropped thousands of blocks at a time (one feed reply holds about five thousand), where
// malloc spends more on sorting and merging freed chunks than on the values themselves. Each thread keeps
// the blocks it freed, by size, up to a limit (about two feed replies), and hands them out again. Kept blocks
// are poisoned for the address sanitizer, so that a use after free is still caught until the block is reused.
constexpr size_t kBlockGranule = 16;
constexpr size_t kLargestKeptBlock = 2048;
constexpr size_t kKeptBytesLimit = 1 << 20;

struct KeptBlock {
    KeptBlock* next;
};

// Trivially destructible, so that it stays usable while the thread's other objects are destroyed. `room` is
// what the thread may still keep: none before the first block is kept and none after the thread has ended.
struct KeptBlocks {
    KeptBlock* heads[kLargestKeptBlock / kBlockGranule];
    size_t room;
    bool opened;
};
constinit thread_local KeptBlocks keptBlocks{};

// Gives the kept blocks back when the thread ends; blocks freed after that go straight back to malloc.
void closeKeptBlocks(ThreadExitHook&) noexcept {
    for (KeptBlock*& head : keptBlocks.heads) {
        while (KeptBlock* block = head) {
            head = block->next;
            ::operator delete(block);
        }
    }
    keptBlocks.room = 0;
}
constinit thread_local ThreadExitHook keptBlocksCloser{closeKeptBlocks};

// Inline: they run for every block, and the unity build is too big for the compiler to choose so.
[[gnu::always_inline]] inline void* allocateBlock(size_t bytes) {
    if (bytes > kLargestKeptBlock)
        return ::operator new(bytes);
    const size_t index = (bytes - 1) / kBlockGranule;
    KeptBlock* block = keptBlocks.heads[index];
    if (!block)
        return ::operator new((index + 1) * kBlockGranule);
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
    keptBlocks.heads[index] = block->next;
    keptBlocks.room += (index + 1) * kBlockGranule;
    return block;
}

[[gnu::always_inline]] inline void freeBlock(void* block, size_t bytes) noexcept {
    if (bytes <= kLargestKeptBlock) {
        const size_t index = (bytes - 1) / kBlockGranule;
        const size_t rounded = (index + 1) * kBlockGranule;
        if (!keptBlocks.opened) [[unlikely]] {
            keptBlocks.opened = true;
            keptBlocks.room = kKeptBytesLimit;
            keptBlocksCloser.arm();
        }
        if (keptBlocks.room >= rounded) {
            auto* kept = static_cast<KeptBlock*>(block);
            kept->next = keptBlocks.heads[index];
            keptBlocks.heads[index] = kept;
            keptBlocks.room -= rounded;
            // The link stays readable, so that the leak checker can follow the list.
            ASAN_POISON_MEMORY_REGION(kept + 1, rounded - sizeof(KeptBlock));
            return;
        }
    }
    ::operator delete(block);
}

} // namespace

// Shared storage. A node is owned by the Values that point at it, counted in `refs`; a Value changes a node
// only while it is the one owner, so readers on other threads never see a change.
// 32 bits of count are plenty: every owner is a Value of 16 bytes.
// A node of a document's block (Value::DocumentBuilder) counts nothing itself: its block counts for all.
struct Value::Node {
    explicit Node(Tag t) : tag(t) {}
    std::atomic<uint32_t> refs{1};
    Tag tag;
    bool inBlock = false;

    template <class N, class... Args> static N* make(Args&&... args) noexcept(false) {
        static_assert(std::is_nothrow_constructible_v<N, Args&&...>);
        return ::new (allocateBlock(sizeof(N))) N(std::forward<Args>(args)...);
    }
    template <class N> static void destroy(N* node) noexcept {
        node->~N();
        freeBlock(node, sizeof(N));
    }
};

// The text follows the header in the same block: one block per long string.
struct Value::StringNode : Node {
    explicit StringNode(size_t n) : Node(Tag::String), size(n) {}
    size_t size;
    char* text() { return reinterpret_cast<char*>(this + 1); }
    std::string_view view() { return {text(), size}; }

    static StringNode* make(std::string_view s) {
        auto* node = ::new (allocateBlock(sizeof(StringNode) + s.size())) StringNode(s.size());
        if (!s.empty())
            std::memcpy(node->text(), s.data(), s.size());
        return node;
    }
    static void destroy(StringNode* node) noexcept {
        const size_t bytes = sizeof(StringNode) + node->size;
        node->~StringNode();
        freeBlock(node, bytes);
    }
};

struct Value::BytesNode : Node {
    explicit BytesNode(Bytes&& b) noexcept : Node(Tag::Bytes), bytes(std::move(b)) {}
    Bytes bytes;
};

struct Value::ArrayNode : Node {
    explicit ArrayNode(Array&& a) noexcept : Node(Tag::Array), items(std::move(a)) {}
    Array items;
};

// An array read from a document: its items follow it in the document's block, and are only read.
struct Value::DocumentArrayNode : Node {
    explicit DocumentArrayNode(size_t n) noexcept : Node(Tag::Array), count(n) {}
    size_t count;
    Value* items() noexcept { return reinterpret_cast<Value*>(this + 1); }
};

struct Value::DictionaryNode : Node {
    explicit DictionaryNode(Dictionary&& d) noexcept : Node(Tag::Dictionary), entries(std::move(d)) {}
    DictionaryNode() noexcept : Node(Tag::Dictionary) {}
    Dictionary entries;
};

// The memory of one document's values (see Value::DocumentBuilder): pieces taken from the heap in turn, the
// first holding this header, and the address of the block stored just before each of its nodes. Nothing in
// a block is destroyed: values in it hold no references, and everything they point at (long strings and
// keys, the entries of dictionaries, the items of arrays) lives in the block too.
struct Value::Block {
    struct Piece {
        Piece* next;
        size_t size;
    };
    // Pieces after the first; a value larger than a quarter of one gets a piece of its own.
    static constexpr size_t kPiece = 64 << 10;

    std::atomic<uint32_t> refs{1};
    Piece* pieces = nullptr;
    char* cursor = nullptr;
    char* end = nullptr;

    // The first piece follows the text's length: about three bytes of values for each byte of JSON.
    static Block* make(size_t sizeHint) {
        const size_t size = std::clamp<size_t>(sizeHint * 3, 1024, kPiece);
        Piece* piece = takePiece(size);
        piece->next = nullptr;
        auto* block = ::new (piece + 1) Block();
        block->pieces = piece;
        block->cursor = reinterpret_cast<char*>(block + 1);
        block->end = reinterpret_cast<char*>(piece) + size;
        return block;
    }

    static Block* of(const Node* node) noexcept { return reinterpret_cast<Block* const*>(node)[-1]; }

    void* allocate(size_t bytes) {
        bytes = (bytes + 7) & ~size_t(7);
        if (static_cast<size_t>(end - cursor) >= bytes) [[likely]] {
            void* at = cursor;
            cursor += bytes;
            return at;
        }
        return allocateInNewPiece(bytes);
    }

    void* allocateInNewPiece(size_t bytes) {
        const bool alone = bytes > kPiece / 4;
        const size_t size = alone ? sizeof(Piece) + bytes : kPiece;
        Piece* piece = takePiece(size);
        piece->next = pieces;
        pieces = piece;
        char* at = reinterpret_cast<char*>(piece + 1);
        if (!alone) {
            cursor = at + bytes;
            end = reinterpret_cast<char*>(piece) + size;
        }
        return at;
    }

    // A node of `bytes`, marked as the block's.
    template <class N, class... Args> N* make(size_t bytes, Args&&... args) {
        static_assert(alignof(N) <= 8);
        auto* at = static_cast<Block**>(allocate(sizeof(Block*) + bytes));
        *at = this;
        N* node = ::new (at + 1) N(std::forward<Args>(args)...);
        node->inBlock = true;
        return node;
    }

    void release() noexcept {
        // A sole owner has no one to race with, and spares the read-modify-write.
        if (refs.load(std::memory_order_acquire) != 1 && refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        // The header lives in the first piece, given back last.
        givePieces(pieces);
    }

    // Whole pieces are kept for the next documents, whichever thread reads them: a reply's tree is taken and
    // given back in a few pieces, which malloc would otherwise hand back to the system at the top of the heap
    // after each reply and fault in again for the next.
    static constexpr size_t kKeptPieces = 8;
    struct KeptPieces {
        std::mutex mutex;
        Piece* pieces[kKeptPieces];
        size_t count = 0;
    };
    static KeptPieces& kept() noexcept {
        static NoDestructor<KeptPieces> pieces;
        return *pieces;
    }

    static Piece* takePiece(size_t size) {
        if (size == kPiece) {
            KeptPieces& pool = kept();
            std::lock_guard lock(pool.mutex);
            if (pool.count > 0) {
                Piece* piece = pool.pieces[--pool.count];
                ASAN_UNPOISON_MEMORY_REGION(piece, sizeof(Piece));
                ASAN_UNPOISON_MEMORY_REGION(piece, piece->size);
                return piece;
            }
        }
        auto* piece = static_cast<Piece*>(::operator new(size));
        piece->size = size;
        return piece;
    }

    static void givePieces(Piece* piece) noexcept {
        if (piece->next || piece->size == kPiece) {
            KeptPieces& pool = kept();
            std::lock_guard lock(pool.mutex);
            while (piece && pool.count < kKeptPieces) {
                Piece* next = piece->next;
                if (piece->size == kPiece) {
                    pool.pieces[pool.count++] = piece;
                    ASAN_POISON_MEMORY_REGION(piece, piece->size);
                } else {
                    ::operator delete(piece);
                }
                piece = next;
            }
        }
        while (piece) {
            Piece* next = piece->next;
            ::operator delete(piece);
            piece = next;
        }
    }
};

namespace {

const Bytes kEmptyBytes;
const Dictionary kEmptyDictionary;
const Value kNull;

// Exact conversion of a double to int64: nothing for NaN and values outside the range.
std::optional<int64_t> truncated(double d) noexcept {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return std::nullopt;
    return static_cast<int64_t>(d);
}

} // namespace

Value::Value(const char* text) : Value(text ? std::string_view(text) : std::string_view()) {}

void Value::setLong(std::string_view text) {
    wide_.tag = Tag::String;
    wide_.node = StringNode::make(text);
}

Value::Value(Bytes bytes) {
    wide_.tag = Tag::Bytes;
    wide_.node = Node::make<BytesNode>(std::move(bytes));
}

Value::Value(Array array) {
    wide_.tag = Tag::Array;
    wide_.node = Node::make<ArrayNode>(std::move(array));
}

Value::Value(Dictionary dictionary) {
    wide_.tag = Tag::Dictionary;
    wide_.node = Node::make<DictionaryNode>(std::move(dictionary));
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

void Value::retainNode() const noexcept {
    Node* node = wide_.node;
    if (node->inBlock)
        Block::of(node)->refs.fetch_add(1, std::memory_order_relaxed);
    else
        node->refs.fetch_add(1, std::memory_order_relaxed);
}

void Value::release() noexcept {
    if (hasNode())
        releaseNode();
}

void Value::releaseNode() noexcept {
    Node* node = wide_.node;
    setNull();
    if (node->inBlock) {
        Block::of(node)->release();
        return;
    }
    // A sole owner has no one to race with, and spares the read-modify-write.
    if (node->refs.load(std::memory_order_acquire) != 1 && node->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    switch (node->tag) {
    case Tag::String:
        StringNode::destroy(static_cast<StringNode*>(node));
        break;
    case Tag::Bytes:
        Node::destroy(static_cast<BytesNode*>(node));
        break;
    case Tag::Array:
        Node::destroy(static_cast<ArrayNode*>(node));
        break;
    case Tag::Dictionary:
        Node::destroy(static_cast<DictionaryNode*>(node));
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

ArrayView Value::asArray() const& noexcept {
    if (tag() != Tag::Array)
        return {};
    if (wide_.node->inBlock) {
        auto* node = static_cast<DocumentArrayNode*>(wide_.node);
        return {node->items(), node->count};
    }
    return static_cast<ArrayNode*>(wide_.node)->items;
}

const Dictionary& Value::asDictionary() const& noexcept {
    return tag() == Tag::Dictionary ? static_cast<DictionaryNode*>(wide_.node)->entries : kEmptyDictionary;
}

Bytes Value::asBytes() const&& {
    return asBytes();
}
Array Value::asArray() const&& {
    return asArray().toArray();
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
    const ArrayView items = asArray();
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
    Node* node = wide_.node;
    if (!node->inBlock && node->refs.load(std::memory_order_acquire) == 1)
        return *static_cast<N*>(node);
    if constexpr (std::is_same_v<N, ArrayNode>)
        *this = Value(asArray().toArray());
    else
        *this = Value(Dictionary(static_cast<N*>(node)->entries));
    return *static_cast<N*>(wide_.node);
}

Dictionary& Value::mutableDictionary() {
    if (tag() != Tag::Dictionary)
        *this = Value(Dictionary());
    return detach<DictionaryNode>().entries;
}

// DocumentBuilder

Value::DocumentBuilder::DocumentBuilder(size_t sizeHint) : block_(Block::make(sizeHint)) {}

Value::DocumentBuilder::~DocumentBuilder() {
    root_.setNull(); // the slot holds no reference of its own
    if (block_)
        block_->release();
}

void Value::DocumentBuilder::longString(Value& slot, std::string_view text) {
    auto* node = block_->make<StringNode>(sizeof(StringNode) + text.size(), text.size());
    std::memcpy(node->text(), text.data(), text.size());
    slot.wide_.tag = Tag::String;
    slot.wide_.node = node;
}

Value* Value::DocumentBuilder::array(Value& slot, size_t count) {
    static_assert(sizeof(DocumentArrayNode) % alignof(Value) == 0);
    auto* node = block_->make<DocumentArrayNode>(sizeof(DocumentArrayNode) + count * sizeof(Value), count);
    Value* items = node->items();
    slot.wide_.tag = Tag::Array;
    slot.wide_.node = node;
    return items;
}

Dictionary& Value::DocumentBuilder::dictionary(Value& slot, size_t count) {
    static_assert(sizeof(DictionaryNode) % alignof(Dictionary::Entry) == 0);
    auto* node = block_->make<DictionaryNode>(sizeof(DictionaryNode) + count * sizeof(Dictionary::Entry));
    node->entries.entries_ = reinterpret_cast<Dictionary::Entry*>(node + 1);
    node->entries.capacity_ = count;
    slot.wide_.tag = Tag::Dictionary;
    slot.wide_.node = node;
    return node->entries;
}

void Value::DocumentBuilder::longKey(DictionaryKey& key, std::string_view text) {
    auto* copy = static_cast<char*>(block_->allocate(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    key.setBorrowed(copy, text.size());
}

Value Value::DocumentBuilder::finish() {
    Value result;
    std::memcpy(static_cast<void*>(&result), &root_, sizeof(Value));
    root_.setNull();
    // The tree takes over the builder's reference; a document of one scalar needs no block.
    if (!result.hasNode())
        block_->release();
    block_ = nullptr;
    return result;
}

Array& Value::mutableArray() {
    if (tag() != Tag::Array)
        *this = Value(Array());
    return detach<ArrayNode>().items;
}

void Value::set(DictionaryKey key, Value value) {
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

// ArrayView

const Value& ArrayView::at(size_t index) const {
    if (index >= count_)
        throw std::out_of_range("array index out of range");
    return items_[index];
}

bool operator==(ArrayView a, ArrayView b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// DictionaryKey

void DictionaryKey::setLong(std::string_view text) {
    auto* copy = static_cast<char*>(allocateBlock(text.size() + 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    long_.text = copy;
    long_.size = static_cast<uint32_t>(text.size());
    long_.tag = kOwned;
}

void DictionaryKey::releaseLong() noexcept {
    freeBlock(const_cast<char*>(long_.text), long_.size + 1);
    setInline({});
}

// Dictionary

Dictionary::Dictionary(std::initializer_list<Entry> entries)
    : Dictionary(fromEntries(std::vector<Entry>(entries.begin(), entries.end()))) {}

// Delegates first, so that the destructor cleans up when copying an entry throws.
Dictionary::Dictionary(const Dictionary& other) : Dictionary() {
    reserve(other.size_);
    for (const Entry& entry : other) {
        ::new (entries_ + size_) Entry(entry);
        ++size_;
    }
}

Dictionary::Dictionary(Dictionary&& other) noexcept
    : entries_(std::exchange(other.entries_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
    if (this != &other)
        *this = Dictionary(other);
    return *this;
}

// Takes the new entries out first: `other` may be owned by one of this dictionary's own values.
Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
    if (this != &other) {
        Dictionary taken(std::move(other));
        std::swap(entries_, taken.entries_);
        std::swap(size_, taken.size_);
        std::swap(capacity_, taken.capacity_);
    }
    return *this;
}

Dictionary::~Dictionary() {
    clear();
    if (entries_)
        freeBlock(entries_, capacity_ * sizeof(Entry));
}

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
    return fromSortedEntries(std::move(entries));
}

Dictionary Dictionary::fromSortedEntries(std::vector<Entry> entries) {
    Dictionary result;
    result.reserve(entries.size());
    for (Entry& entry : entries) {
        assert(result.empty() || result.entries_[result.size_ - 1].first < entry.first);
        ::new (result.entries_ + result.size_) Entry(std::move(entry));
        ++result.size_;
    }
    return result;
}

namespace {

// Byte-wise, as std::string_view orders; the first bytes mostly decide, and a look-up then calls no memcmp.
bool keyBefore(std::string_view a, std::string_view b) noexcept {
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}

} // namespace

size_t Dictionary::lowerBound(std::string_view key) const noexcept {
    return std::lower_bound(begin(), end(), key,
                            [](const Entry& entry, std::string_view k) { return keyBefore(entry.first.view(), k); }) -
           begin();
}

const Value& Dictionary::find(std::string_view key) const noexcept {
    const size_t at = lowerBound(key);
    return at < size_ && entries_[at].first == key ? entries_[at].second : kNull;
}

bool Dictionary::contains(std::string_view key) const noexcept {
    const size_t at = lowerBound(key);
    return at < size_ && entries_[at].first == key;
}

void Dictionary::grow(size_t capacity) {
    auto* moved = static_cast<Entry*>(allocateBlock(capacity * sizeof(Entry)));
    for (size_t i = 0; i < size_; ++i) {
        ::new (moved + i) Entry(std::move(entries_[i]));
        entries_[i].~Entry();
    }
    if (entries_)
        freeBlock(entries_, capacity_ * sizeof(Entry));
    entries_ = moved;
    capacity_ = capacity;
}

void Dictionary::growForOne() {
    grow(std::max<size_t>(4, capacity_ * 2));
}

void Dictionary::reserve(size_t count) {
    if (count > capacity_)
        grow(count);
}

void Dictionary::set(DictionaryKey key, Value value) {
    // Keys often arrive in order: check the end before searching.
    const size_t at = size_ == 0 || entries_[size_ - 1].first < key ? size_ : lowerBound(key);
    if (at < size_ && entries_[at].first == key) {
        entries_[at].second = std::move(value);
        return;
    }
    if (size_ == capacity_)
        growForOne();
    if (at == size_) {
        ::new (entries_ + size_) Entry(std::move(key), std::move(value));
    } else {
        ::new (entries_ + size_) Entry(std::move(entries_[size_ - 1]));
        std::move_backward(entries_ + at, entries_ + size_ - 1, entries_ + size_);
        entries_[at] = Entry(std::move(key), std::move(value));
    }
    ++size_;
}

bool Dictionary::erase(std::string_view key) {
    const size_t at = lowerBound(key);
    if (at == size_ || entries_[at].first != key)
        return false;
    std::move(entries_ + at + 1, entries_ + size_, entries_ + at);
    entries_[--size_].~Entry();
    return true;
}

void Dictionary::clear() noexcept {
    for (Entry* entry = entries_ + size_; entry != entries_;) {
        --entry;
        entry->second.~Value();
        entry->first.~DictionaryKey();
    }
    size_ = 0;
}

bool operator==(const Dictionary& a, const Dictionary& b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace base
