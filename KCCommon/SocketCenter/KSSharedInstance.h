#pragma once
// The one instance of a process-wide chat object (the controller, the out queue, the dispatch, ...): made on
// first use, taken away by the class's resetForTesting, which the test-support reset calls between tests.

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <memory>
#include <mutex>
#include <typeinfo>

template <class T> struct KSSharedInstance {
    // The instance, made by make() on first use.
    template <class Make> static std::shared_ptr<T> get(Make&& make) {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        if (!s.instance) {
            s.instance = make();
        }
        return s.instance;
    }
    // Forgets the instance and hands it over (nullptr when none was made).
    static std::shared_ptr<T> take() {
        Slot& s = slot();
        std::lock_guard lock(s.mutex);
        return std::move(s.instance);
    }

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<T> instance;
    };
    static Slot& slot() {
        static base::NoDestructor<Slot> s;
        static const base::ResetRegistry::Registration reset(typeid(T).name(), [] { T::resetForTesting(); });
        return *s;
    }
};
