#pragma once
// The observers of an object that several threads use (a process-wide converter, the chat facade), held
// weakly as base::ObserverList holds them and with its rules (told in the order added, one added again
// changes nothing, a round tells a snapshot), but added, removed and told from any thread. The list's own lock
// is never held while an observer is told, so an observer may add or remove itself or another meanwhile.
//
// Which of the two: an owner that lives on one sequence (a screen, a model, a main-thread manager) keeps a
// base::ObserverList, whose checker catches a call from elsewhere; an owner reached from several threads keeps
// this one and says in its header on which thread its observers are told.
//
//     base::ThreadSafeObserverList<KNFooObserver> observers_;
//     observers_.add(observer);                                     // any thread
//     observers_.notify([](KNFooObserver& o) { o.fooChanged(); });  // on the thread the owner names
//
// Not for: one delegate (a weak_ptr member), notices by name across the program (NotificationCenter).

#include "platform/base/ObserverList.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace base {

template <class Observer> class ThreadSafeObserverList {
public:
    void add(const std::shared_ptr<Observer>& observer) {
        locked([&](ObserverList<Observer>& list) { list.add(observer); });
    }
    void remove(const Observer* observer) {
        locked([&](ObserverList<Observer>& list) { list.remove(observer); });
    }
    void clear() {
        locked([](ObserverList<Observer>& list) { list.clear(); });
    }
    bool contains(const Observer* observer) const {
        return locked([&](ObserverList<Observer>& list) { return list.contains(observer); });
    }
    // The live observers, in order.
    std::vector<std::shared_ptr<Observer>> observers() const {
        return locked([](ObserverList<Observer>& list) { return list.observers(); });
    }
    bool empty() const { return observers().empty(); }
    std::size_t size() const { return observers().size(); }

    // Calls f(Observer&) for every live observer of a snapshot taken under the lock, outside it.
    template <class F> void notify(F&& f) const {
        for (const auto& observer : observers()) {
            f(*observer);
        }
    }

private:
    template <class F> auto locked(F&& f) const {
        std::lock_guard lock(mutex_);
        list_.detachFromSequence(); // the lock, not one sequence, keeps the calls apart
        return f(list_);
    }

    mutable std::mutex mutex_;
    mutable ObserverList<Observer> list_;
};

} // namespace base
