#pragma once
// Callbacks that hold their object weakly: the call goes through while the object lives and does nothing once
// it is gone, so a timer, an animation or a reply that outlives a screen cannot touch it.
//
//     button->onTap(base::bindWeak(this, [](KNFoo& self) { self.reload(); }));
//     observer = center.addObserver(kName, base::mainQueue(), base::bindWeak(weak, &KNFoo::noticeArrived));
//
// The function gets the object as a reference, then the callback's own arguments. bindWeak(this, ...) needs an
// object owned by a std::shared_ptr (it takes weak_from_this()); made without one, the callback never runs.
// The callback returns nothing: a caller that needs an answer from an object that may be gone writes it out.
//
// The callback runs on the sequence it was made on, its object's: debug and sanitizer builds stop when it is
// called from another (see BoundSequence). Work for an object on another sequence goes there with postWeak
// (DispatchQueue.h), which runs it on that queue while the object lives; its answer comes back the same way.
//
//     base::postWeak(syncQueue_, this, [stanza](KSFooSync& self) { self.apply(stanza); });
//     base::postWeak(base::mainQueue(), weak, [](KNFoo& screen) { screen.reload(); });
//
// Not for: keeping an object alive for the call (capture the shared_ptr).

#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace base {

namespace weak_callback_detail {

// The object as T, from a lock of a weak reference to T or to a base of T that enable_shared_from_this names.
template <class T, class Locked> T* as(const std::shared_ptr<Locked>& locked) {
    if constexpr (std::is_same_v<T, Locked>) {
        return locked.get();
    } else if constexpr (requires { static_cast<T*>(locked.get()); }) {
        return static_cast<T*>(locked.get());
    } else {
        return dynamic_cast<T*>(locked.get()); // a virtual base
    }
}

// Calls f on the object while it lives, from a weak reference to it or to a base enable_shared_from_this names.
template <class T, class Locked, class F> auto call(std::weak_ptr<Locked> weak, F f) {
    return [weak = std::move(weak), f = std::move(f)](auto&&... args) {
        if (const auto locked = weak.lock()) {
            if (T* object = as<T>(locked)) {
                std::invoke(f, *object, std::forward<decltype(args)>(args)...);
            }
        }
    };
}

// The call, checking first that it runs on the sequence it was made on.
template <class Call> auto checked(Call call, SourceLocation made) {
    return [call = std::move(call), sequence = BoundSequence(made)](auto&&... args) {
        sequence.check();
        call(std::forward<decltype(args)>(args)...);
    };
}

} // namespace weak_callback_detail

template <class T, class F> auto bindWeak(std::weak_ptr<T> weak, F f, SourceLocation made = SourceLocation::current()) {
    return weak_callback_detail::checked(weak_callback_detail::call<T>(std::move(weak), std::move(f)), made);
}

template <class T, class F> auto bindWeak(T* self, F f, SourceLocation made = SourceLocation::current()) {
    return weak_callback_detail::checked(weak_callback_detail::call<T>(self->weak_from_this(), std::move(f)), made);
}

} // namespace base
