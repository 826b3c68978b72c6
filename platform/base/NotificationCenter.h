#pragma once
// Broadcast of named events between parts of the client that do not know each other. A post reaches every
// observer of its name, in the order they were added. A plain observer is called at once on the posting
// thread. An observer added with a queue (mainQueue() for the main loop) is called on that queue: at once when
// the post is made there, otherwise by a task queued there, so a screen never sees a store's worker thread.
//
// An observer is held by an ObserverToken: destroying the token removes it, and once the destructor returns
// its handler is not running on any other thread and is never called again, so the token can be a member of
// the object whose handler it calls. Destroying a token from within its own handler is fine too.
//
// Names are plain texts, declared as constants: inline constexpr std::string_view kFooNotification =
// "FooNotification". Events about one object carry its id in the name
// ("KSChatMessageSendStatusUpdateNotification_42"). A name whose post carries a value declares its type with it,
// so posters and observers agree at compile time instead of guessing the holder:
//     inline constexpr base::TypedNotification<int64_t> kFooNotification{"FooNotification"};
//     center.post(kFooNotification, 42);
//     token = center.addObserver(kFooNotification, base::mainQueue(), [](const int64_t& value, const Notification&)
//     {});
// A typed observer hears only posts that carry the value; a typed name still serves where a plain one is asked.
//
// Not for: work that must happen later or on another thread (post to a queue), or replies to a request.

#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace base {

template <class T> struct TypedNotification {
    std::string_view name;
    constexpr operator std::string_view() const { return name; }
};

// One posted event: its name, the object that sent it (any shared object, or none) and a dictionary of
// details (or a null Value).
class Notification {
public:
    explicit Notification(std::string name, Value userInfo = Value())
        : name_(std::move(name)), userInfo_(std::move(userInfo)) {}
    template <class T>
    Notification(std::string name, std::shared_ptr<T> object, Value userInfo = Value())
        : name_(std::move(name)), object_(std::const_pointer_cast<std::remove_const_t<T>>(std::move(object))),
          objectType_(typeid(T)), userInfo_(std::move(userInfo)) {}

    const std::string& name() const { return name_; }
    // The sender, untyped; null when the post had none.
    const std::shared_ptr<void>& object() const { return object_; }
    // The sender when it was posted as a std::shared_ptr<T> (exactly T, not a base or derived class); null
    // otherwise.
    template <class T> std::shared_ptr<T> objectAs() const {
        if (!object_ || objectType_ != std::type_index(typeid(T))) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(object_);
    }
    const Value& userInfo() const { return userInfo_; }

private:
    std::string name_;
    std::shared_ptr<void> object_;
    std::type_index objectType_ = typeid(void);
    Value userInfo_;
};

// Keeps one observer registered; see NotificationCenter.
class ObserverToken {
public:
    ObserverToken() = default;
    ~ObserverToken();
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;

    // Removes the observer now (what the destructor does).
    void reset();
    explicit operator bool() const { return entry_ != nullptr; }

    struct Entry;

private:
    friend class NotificationCenter;
    explicit ObserverToken(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
    std::shared_ptr<Entry> entry_;
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The center of the whole client. It is never destroyed.
    static NotificationCenter& defaultCenter();

    // Observes `name` whoever sends it, on the posting thread.
    [[nodiscard]] ObserverToken addObserver(std::string_view name, Handler handler);
    // Observes `name` on `queue`. A post from another thread holds its sender until the queued call ran.
    [[nodiscard]] ObserverToken addObserver(std::string_view name, const DispatchQueue& queue, Handler handler);
    // Observes `name` sent with this object only. The object is not kept alive; once it is gone the observer
    // gets nothing more.
    template <class T>
    [[nodiscard]] ObserverToken addObserver(std::string_view name, const std::shared_ptr<T>& object, Handler handler) {
        return addObserverFor(name, std::const_pointer_cast<std::remove_const_t<T>>(object), DispatchQueue(),
                              std::move(handler), true);
    }
    // Observes the posts of `name` that carry its value, on `queue` (none: on the posting thread).
    template <class T>
    [[nodiscard]] ObserverToken
    addObserver(TypedNotification<T> name, const DispatchQueue& queue,
                std::type_identity_t<std::function<void(const T&, const Notification&)>> handler) {
        return addObserver(name.name, queue, [handler = std::move(handler)](const Notification& notification) {
            if (const auto value = notification.objectAs<const T>()) {
                handler(*value, notification);
            }
        });
    }
    template <class T>
    [[nodiscard]] ObserverToken addObserver(std::string_view name, const std::shared_ptr<T>& object,
                                            const DispatchQueue& queue, Handler handler) {
        return addObserverFor(name, std::const_pointer_cast<std::remove_const_t<T>>(object), queue, std::move(handler),
                              true);
    }

    void post(const Notification& notification);
    void post(std::string_view name, Value userInfo = Value()) {
        post(Notification(std::string(name), std::move(userInfo)));
    }
    template <class T> void post(std::string_view name, std::shared_ptr<T> object, Value userInfo = Value()) {
        post(Notification(std::string(name), std::move(object), std::move(userInfo)));
    }
    template <class T> void post(TypedNotification<T> name, std::type_identity_t<T> value, Value userInfo = Value()) {
        post(Notification(std::string(name.name), std::make_shared<const T>(std::move(value)), std::move(userInfo)));
    }

    struct State;

private:
    ObserverToken addObserverFor(std::string_view name, std::shared_ptr<void> object, const DispatchQueue& queue,
                                 Handler handler, bool forOneObject);

    std::shared_ptr<State> state_;
};

} // namespace base
