/*
 * Delivers named events to registered handlers and lets an owner withdraw a handler while other
 * threads may be calling it. Each registration is one shared entry, held by the center's list for
 * its name, by its token and by calls under way. A post copies the matching entries under the
 * center's lock, then runs each handler with no lock held, directly or through the entry's queue.
 * The entry's own lock orders a starting call against a removal. The two locks are never held
 * together.
 */
#include "platform/base/NotificationCenter.h"

#include "platform/base/NoDestructor.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace base {

struct NotificationCenter::State {
    std::mutex mutex;
    // Vector order is registration order, hence delivery order. reset() drops a name with its last
    // observer, so names that carry ids do not pile up.
    std::unordered_map<std::string, std::vector<std::shared_ptr<ObserverToken::Entry>>> observers;
};

struct ObserverToken::Entry {
    bool matches(const std::shared_ptr<void>& sender) const {
        if (!forOneObject) {
            return true;
        }
        // Same owner (a weak reference keeps the owner's control block, so it cannot be a newer object at a
        // reused address) and the same address (not another part of that owner).
        return sender && sender.get() == objectAddress && !object.owner_before(sender) && !sender.owner_before(object);
    }

    std::weak_ptr<NotificationCenter::State> center;
    std::string name;
    // Kept apart from `object`: a null object alone could not tell "any sender" from "this one
    // object, which was null", and the latter matches no post.
    bool forOneObject = false;
    std::weak_ptr<void> object;
    const void* objectAddress = nullptr;
    DispatchQueue queue; // none: called on the posting thread
    NotificationCenter::Handler handler;

    std::mutex mutex;
    std::condition_variable callFinished;
    // A thread appears twice when a handler posts its own name again; each finished call erases
    // one element, so the outer call stays counted.
    std::vector<std::thread::id> callers; // one element per call in progress
    bool removed = false;
};

ObserverToken::~ObserverToken() {
    reset();
}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : entry_(std::move(other.entry_)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void ObserverToken::reset() {
    auto entry = std::move(entry_);
    if (!entry) {
        return;
    }
    // The center's lock ends with this block, before the wait below. Held any longer, a handler on
    // another thread that posts or adds an observer would block on it, and the wait would never
    // end. For the same reason the caller must hold no lock that a running handler needs.
    if (auto center = entry->center.lock()) {
        std::lock_guard lock(center->mutex);
        if (auto it = center->observers.find(entry->name); it != center->observers.end()) {
            std::erase(it->second, entry);
            if (it->second.empty()) {
                center->observers.erase(it);
            }
        }
    }
    NotificationCenter::Handler released; // destroyed unlocked, after the wait
    std::unique_lock lock(entry->mutex);
    entry->removed = true;
    // Calls on other threads finish first; a call on this thread is the one we are inside of.
    const auto self = std::this_thread::get_id();
    // With callers {A, B} and a reset on A, this waits until B has left; {A} alone or an empty
    // list passes at once.
    entry->callFinished.wait(lock, [&] {
        return std::all_of(entry->callers.begin(), entry->callers.end(), [&](auto id) { return id == self; });
    });
    // Inside its own handler the function is still executing and must not be destroyed, so it
    // stays in the entry and goes with the entry's last reference.
    if (entry->callers.empty()) {
        released = std::move(entry->handler);
    }
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NoDestructor<NotificationCenter> center;
    return *center;
}

ObserverToken NotificationCenter::addObserver(std::string_view name, Handler handler) {
    return addObserverFor(name, nullptr, DispatchQueue(), std::move(handler), false);
}

ObserverToken NotificationCenter::addObserver(std::string_view name, const DispatchQueue& queue, Handler handler) {
    return addObserverFor(name, nullptr, queue, std::move(handler), false);
}

ObserverToken NotificationCenter::addObserverFor(std::string_view name, std::shared_ptr<void> object,
                                                 const DispatchQueue& queue, Handler handler, bool forOneObject) {
    auto entry = std::make_shared<ObserverToken::Entry>();
    entry->center = state_;
    entry->name = std::string(name);
    entry->forOneObject = forOneObject;
    entry->object = object;
    entry->objectAddress = object.get();
    entry->queue = queue;
    entry->handler = std::move(handler);
    // The entry is complete before it is listed, because post() reads its name, object and queue
    // without taking the entry's lock.
    std::lock_guard lock(state_->mutex);
    state_->observers[entry->name].push_back(entry);
    return ObserverToken(std::move(entry));
}

namespace {

// Calls the observer unless its token is gone; its token's reset waits for the call to return.
void callObserver(ObserverToken::Entry& entry, const Notification& notification) {
    const auto self = std::this_thread::get_id();
    {
        std::lock_guard lock(entry.mutex);
        if (entry.removed || !entry.handler) {
            return;
        }
        // Done under the same lock as the check of `removed`: a reset either finds this call and
        // waits for it, or came first and the call does not happen. That is also why the handler
        // can be read unlocked below.
        entry.callers.push_back(self);
    }
    entry.handler(notification);
    std::lock_guard lock(entry.mutex);
    entry.callers.erase(std::find(entry.callers.begin(), entry.callers.end(), self));
    entry.callFinished.notify_all();
}

} // namespace

void NotificationCenter::post(const Notification& notification) {
    std::vector<std::shared_ptr<ObserverToken::Entry>> targets;
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->observers.find(notification.name());
        if (it == state_->observers.end()) {
            return;
        }
        for (const auto& entry : it->second) {
            if (entry->matches(notification.object())) {
                targets.push_back(entry);
            }
        }
    }
    for (const auto& entry : targets) {
        if (entry->queue && !entry->queue.isCurrent()) {
            // The task owns copies of the entry and the notification, so both outlive this post;
            // if the token is reset before the task runs, callObserver() drops the call.
            entry->queue.async([entry, notification] { callObserver(*entry, notification); });
        } else {
            callObserver(*entry, notification);
        }
    }
}

} // namespace base
