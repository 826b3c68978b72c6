#pragma once
// The observers (delegates, listeners) of one object, held weakly: an observer that goes away without
// removing itself is skipped and forgotten, never called. Observers are told in the order they were added,
// over a snapshot taken when the round starts that holds them for the call, so an observer may add or remove
// itself or another while being told: the round still tells everyone of the snapshot, and changes count from
// the next round.
//
// The list belongs to its owner's sequence and checks it (see SequenceChecker): observers of an object that
// several threads use are told on its sequence, never from the thread that happened to change it.
//
//     base::ObserverList<KNFooDelegate> delegates_;
//     delegates_.add(delegate);
//     delegates_.notify([&](KNFooDelegate& d) { d.fooDidChange(*this); });
//
// Not for: an object observed from several threads (base::ThreadSafeObserverList, in ThreadSafeObserverList.h),
// one delegate (a weak_ptr member), notices by name across the program (NotificationCenter).

#include "platform/base/SequenceChecker.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace base {

template <class Observer> class ObserverList {
public:
    // Adding one already present (and alive) changes nothing; null is ignored.
    void add(const std::shared_ptr<Observer>& observer) {
        sequence_.check();
        if (!observer || contains(observer.get())) {
            return;
        }
        prune();
        entries_.push_back({observer, observer.get()});
    }
    void remove(const Observer* observer) {
        sequence_.check();
        std::erase_if(entries_, [&](const Entry& entry) { return entry.identity == observer || entry.weak.expired(); });
    }
    void clear() {
        sequence_.check();
        entries_.clear();
    }
    bool contains(const Observer* observer) const {
        sequence_.check();
        return std::any_of(entries_.begin(), entries_.end(),
                           [&](const Entry& entry) { return entry.identity == observer && !entry.weak.expired(); });
    }
    // The live observers, in order.
    std::vector<std::shared_ptr<Observer>> observers() const {
        sequence_.check();
        std::vector<std::shared_ptr<Observer>> live;
        live.reserve(entries_.size());
        for (const Entry& entry : entries_) {
            if (auto observer = entry.weak.lock()) {
                live.push_back(std::move(observer));
            }
        }
        return live;
    }
    bool empty() const { return observers().empty(); }
    std::size_t size() const { return observers().size(); }

    // Calls f(Observer&) for every live observer; see the round's rules above.
    template <class F> void notify(F&& f) {
        for (const auto& observer : observers()) {
            f(*observer);
        }
    }

    // For an owner handed over to another sequence before first use.
    void detachFromSequence() { sequence_.detach(); }

private:
    struct Entry {
        std::weak_ptr<Observer> weak;
        const Observer* identity = nullptr; // compared only, never followed
    };

    void prune() {
        std::erase_if(entries_, [](const Entry& entry) { return entry.weak.expired(); });
    }

    std::vector<Entry> entries_;
    SequenceChecker sequence_;
};

} // namespace base
