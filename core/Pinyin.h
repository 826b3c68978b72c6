#pragma once
// Names of friends, chat partners and group members sort into alphabetical sections and are searched by
// their pinyin. Pinyin is the one converter of the process: it reads the table from a Han character to its
// pinyin ("PinyinMap2.txt" among the resources, a JSON object) on a worker, tells its observers on the main
// thread when the load has ended, and converts a text character by character.
//
// The load starts at launch. A caller that needs the table waits only while a load is under way, and is woken
// when it ends; when the table cannot be read every wait ends at once and texts stay unconverted.
//
// Not for: sorting or sectioning (the lists do that with the converted texts).
//
// Any thread, except that observers are called on the main thread.

#include "platform/base/PassKey.h"
#include "platform/base/ThreadSafeObserverList.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Told on the main thread when a load of the table has ended, whether or not it could be read.
class PinyinObserver {
public:
    virtual ~PinyinObserver() = default;
    virtual void pinyinLoaded() = 0;
};

class Pinyin {
public:
    // The table: one UTF-16 unit of the basic plane to its pinyin. Never changes once made.
    class Map {
    public:
        std::optional<std::string_view> find(char16_t unit) const {
            const Slot slot = slots_[unit];
            if (slot.length == 0) {
                return std::nullopt;
            }
            return std::string_view(text_).substr(slot.offset, slot.length);
        }
        size_t size() const { return count_; }

    private:
        friend class Pinyin;
        struct Slot {
            uint32_t offset = 0;
            uint32_t length = 0;
        };
        std::string text_;
        std::array<Slot, 0x10000> slots_{};
        size_t count_ = 0;
    };

    static Pinyin& sharedInstance();
    explicit Pinyin(base::PassKey<Pinyin>) {}

    // Starts reading the table on a worker unless it is read or being read; returns at once.
    void loadMap();
    // The table; nothing until it is read (and for ever when it cannot be).
    std::shared_ptr<const Map> map() const;
    // The table after starting a load when none was tried and waiting for one under way; nothing when the
    // table cannot be read.
    std::shared_ptr<const Map> waitForMap();

    // Each character the table knows becomes its pinyin; everything else is copied unchanged.
    std::string covert(std::string_view text);

    // Observers are held weakly: one that goes away is simply not told; one added again is kept once. When
    // the load has ended already it is told at once.
    void addObserver(const std::shared_ptr<PinyinObserver>& observer);
    void removeObserver(const PinyinObserver* observer);

    static void resetForTesting();

private:
    enum class State { NotLoaded, Loading, Loaded, Unreadable };

    void doLoadPinyin(uint64_t generation);
    void doCallDelegate();
    static std::shared_ptr<const Map> readTable();

    mutable std::mutex mutex_;
    std::condition_variable loadEnded_;
    State state_ = State::NotLoaded;
    uint64_t generation_ = 0;
    std::shared_ptr<const Map> map_;
    base::ThreadSafeObserverList<PinyinObserver> observers_;
};
