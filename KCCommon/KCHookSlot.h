#pragma once
// The one installed implementation of an interface that a layer above fills in for this one (the send
// queue's notice window, the photo upload manager). An interface derives from KCHookSlot<itself> and so
// gains install() and current(); current() is nullptr until something is installed. Thread-safe.

#include "platform/base/NoDestructor.h"

#include <memory>
#include <mutex>

template <class Interface> class KCHookSlot {
public:
    // nullptr takes the installed one away.
    static void install(std::shared_ptr<Interface> hook) {
        Slot& slot = storage();
        std::lock_guard lock(slot.mutex);
        slot.hook = std::move(hook);
    }
    static std::shared_ptr<Interface> current() {
        Slot& slot = storage();
        std::lock_guard lock(slot.mutex);
        return slot.hook;
    }

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<Interface> hook;
    };
    static Slot& storage() {
        static base::NoDestructor<Slot> slot;
        return *slot;
    }
};
