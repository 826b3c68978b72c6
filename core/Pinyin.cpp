/*
 * Loads a character table once on a worker and replaces known characters in UTF-8 text with their
 * pinyin. loadMap() moves the state from NotLoaded to Loading, and doLoadPinyin() stores the
 * table, wakes the threads blocked in waitForMap() and then posts the observers' call to the main
 * queue. One mutex guards the state, the table pointer and the generation, a counter that lets a
 * reset disown a load still running. Converters hold the table by shared pointer, so a reset does
 * not pull it from under them.
 */
#include "core/Pinyin.h"

#include "KLBaseLibs/KLBundle.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <utility>

namespace {

// One code point of UTF-8 at `i`: its value and byte length, or length 0 for a broken sequence.
struct Decoded {
    char32_t value = 0;
    size_t length = 0;
};

// Reads the payload bits of the lead byte, then six bits from each following byte. E4 B8 AD gives
// 4, then 0x138, then 0x4E2D, with length 3. ASCII also gives length 0 here, so covert() deals
// with it first.
Decoded decodeAt(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t length = 0;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return {};
    }
    // A sequence cut off by the end of the text counts as broken; the check keeps the loop below
    // from reading past the end.
    if (i + length > text.size()) {
        return {};
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return {};
        }
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    return {value, length};
}

} // namespace

Pinyin& Pinyin::sharedInstance() {
    static base::NoDestructor<Pinyin> instance{base::PassKey<Pinyin>()};
    static const base::ResetRegistry::Registration reset("Pinyin", [] { resetForTesting(); });
    return *instance;
}

// Waiters are woken because the state is no longer Loading; they return with no table. The next
// loadMap() starts afresh under the new generation.
void Pinyin::resetForTesting() {
    Pinyin& pinyin = sharedInstance();
    std::lock_guard lock(pinyin.mutex_);
    ++pinyin.generation_; // a load still running stores nothing
    pinyin.state_ = State::NotLoaded;
    pinyin.map_.reset();
    pinyin.loadEnded_.notify_all();
    pinyin.observers_.clear();
}

void Pinyin::loadMap() {
    uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        // Covers Unreadable as well, so a failed load is not tried again until a reset.
        if (state_ != State::NotLoaded) {
            return;
        }
        // Set under the same lock as the check, so of several callers at once only one starts a
        // load.
        state_ = State::Loading;
        generation = generation_;
    }
    base::DispatchQueue::global().async([this, generation] { doLoadPinyin(generation); });
}

std::shared_ptr<const Pinyin::Map> Pinyin::readTable() {
    const auto path = KLBundle::pathForResource("PinyinMap2", "txt");
    if (!path) {
        base::log(base::LogLevel::Warning, "Pinyin: no PinyinMap2.txt among the resources");
        return nullptr;
    }
    const auto bytes = base::AtomicFile::read(*path);
    if (!bytes) {
        return nullptr;
    }
    // The table of the same bytes is made once per process: reading its JSON again at every new start of the
    // converter (each test program restarts it for every test) cost a twentieth of a screen test.
    static base::NoDestructor<std::mutex> lastMutex;
    static base::NoDestructor<std::pair<base::Bytes, std::shared_ptr<const Map>>> last;
    {
        std::lock_guard lock(*lastMutex);
        // Compares the whole contents, so changed bytes lead to a new table.
        if (last->second && last->first == *bytes) {
            return last->second;
        }
    }
    const auto json = base::Json::read(std::span<const uint8_t>(*bytes));
    if (!json || !json->isDictionary()) {
        base::log(base::LogLevel::Warning, "Pinyin: PinyinMap2.txt is no JSON object");
        return nullptr;
    }
    auto map = std::make_shared<Map>();
    for (const auto& [key, value] : json->asDictionary()) {
        const auto pinyin = value.asString();
        const std::u16string unit = base::text::toUtf16(key);
        // Keys outside the basic plane take two UTF-16 units and are skipped, as they have no
        // single slot. An empty pinyin is skipped because length 0 marks an unknown character in
        // find().
        if (!pinyin || pinyin->empty() || unit.size() != 1) {
            continue;
        }
        Map::Slot& slot = map->slots_[unit[0]];
        // Slots hold offsets, not pointers, since text_ may move as it grows. If the first two
        // values were "zhong" and "guo", their slots would be 0 with length 5 and 5 with length 3.
        slot.offset = static_cast<uint32_t>(map->text_.size());
        slot.length = static_cast<uint32_t>(pinyin->size());
        map->text_ += *pinyin;
        ++map->count_;
    }
    // The lock is not held while the JSON is read, so two loads may build equal tables at once;
    // the later one is then the one kept.
    std::lock_guard lock(*lastMutex);
    *last = {*bytes, map};
    return map;
}

// The file is read without the mutex, so map() does not block meanwhile. A load begun at
// generation 0 that ends after a reset to 1 stores nothing and tells nobody.
void Pinyin::doLoadPinyin(uint64_t generation) {
    auto map = readTable();
    {
        std::lock_guard lock(mutex_);
        if (generation != generation_) {
            return;
        }
        map_ = std::move(map);
        state_ = map_ ? State::Loaded : State::Unreadable;
    }
    loadEnded_.notify_all();
    base::mainQueue().async([this, generation] {
        bool current = false;
        {
            std::lock_guard lock(mutex_);
            // Checked again because a reset may come between storing the table and this task's
            // turn on the main queue.
            current = generation == generation_;
        }
        // The lock is released by now: an observer may call map() or covert(), which take the same
        // mutex.
        if (current) {
            doCallDelegate();
        }
    });
}

void Pinyin::doCallDelegate() {
    observers_.notify([](PinyinObserver& observer) { observer.pinyinLoaded(); });
}

std::shared_ptr<const Pinyin::Map> Pinyin::map() const {
    std::lock_guard lock(mutex_);
    return map_;
}

// Blocks the calling thread while the state is Loading. The predicate also covers a load that
// ended before the wait began.
std::shared_ptr<const Pinyin::Map> Pinyin::waitForMap() {
    loadMap();
    std::unique_lock lock(mutex_);
    loadEnded_.wait(lock, [this] { return state_ != State::Loading; });
    return map_;
}

// Walks the text by code point. Without a table the text is returned unchanged.
std::string Pinyin::covert(std::string_view text) {
    std::string result;
    if (text.empty()) {
        return result;
    }
    const auto map = waitForMap();
    if (!map) {
        return std::string(text);
    }
    result.reserve(text.size() * 2);
    size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            result += text[i++];
            continue;
        }
        // A broken byte is copied alone and decoding resumes at the next one, so one bad byte does
        // not swallow the valid text after it.
        const Decoded decoded = decodeAt(text, i);
        if (decoded.length == 0) {
            result += text[i++];
            continue;
        }
        // The range check must come before the cast: U+20000 cut to 16 bits would be 0 and look up
        // the wrong slot.
        const auto pinyin = decoded.value < 0x10000 ? map->find(static_cast<char16_t>(decoded.value)) : std::nullopt;
        if (pinyin) {
            result += *pinyin;
        } else {
            result.append(text, i, decoded.length);
        }
        i += decoded.length;
    }
    return result;
}

void Pinyin::addObserver(const std::shared_ptr<PinyinObserver>& observer) {
    if (!observer) {
        return;
    }
    // Added before the state is read, so a load that ends in between is not missed.
    observers_.add(observer);
    bool ended = false;
    {
        std::lock_guard lock(mutex_);
        ended = state_ == State::Loaded || state_ == State::Unreadable;
    }
    // Called after the lock is released, so the observer can use the converter from inside
    // pinyinLoaded().
    if (ended) {
        observer->pinyinLoaded();
    }
}

void Pinyin::removeObserver(const PinyinObserver* observer) {
    observers_.remove(observer);
}
