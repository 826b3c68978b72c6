#pragma once
// The one way to keep a process-wide object that is shared by pointer (a manager, a controller, a cache):
// made on first use, under a lock so that two threads asking at once get the same one, and kept until a test
// resets it. Its reset is registered with base::ResetRegistry on first use: T::resetForTesting() when T
// declares one (it undoes what the object set up beyond itself, then calls take()), else take().
//
//     std::shared_ptr<KNFoo> KNFoo::shared() {
//         return base::SharedInstance<KNFoo>::get([] { return std::make_shared<KNFoo>(base::PassKey<KNFoo>()); });
//     }
//
// make() runs under the lock: it may set the object up and use other shared objects, never ask for this one.
// Objects held by value stay in a function-local base::NoDestructor with a Registration beside it.

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <memory>
#include <mutex>
#include <utility>

namespace base {

template <class T> class SharedInstance {
public:
    // The instance, made by make() on first use.
    template <class Make> static std::shared_ptr<T> get(Make&& make) {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        if (!s.instance) {
            s.instance = std::forward<Make>(make)();
        }
        return s.instance;
    }
    // The instance when one was made, else nullptr; makes nothing.
    static std::shared_ptr<T> peek() {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        return s.instance;
    }
    // Forgets the instance and hands it over (nullptr when none was made); the next get() makes a fresh one.
    static std::shared_ptr<T> take() {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        return std::move(s.instance);
    }
    // Puts `instance` in place of the kept one (an application's own kind, a test's stand-in; nullptr: the next
    // get() makes one) and hands the old one over.
    static std::shared_ptr<T> replace(std::shared_ptr<T> instance) {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        return std::exchange(s.instance, std::move(instance));
    }

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<T> instance;
    };
    static Slot& slot() {
        static NoDestructor<Slot> s;
        static const ResetRegistry::Registration reset(ResetRegistry::nameOf<T>(), [] {
            if constexpr (requires { T::resetForTesting(); }) {
                T::resetForTesting();
            } else {
                take();
            }
        });
        return *s;
    }
};

} // namespace base
