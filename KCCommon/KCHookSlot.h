#pragma once
// The one installed implementation of an interface that a layer above fills in for this one (the shell's
// subsystems, the send queue's notice window, the photo upload manager). An interface derives from
// KCHookSlot<itself> and so gains install(), current(), get() and isDefault().
//
// The default is explicit: an interface that can be made (not abstract) is its own default, its virtual
// functions answering what a client without that subsystem answers; get() returns it while nothing is
// installed, so callers never test for an empty entry. An abstract interface has no default: get() is
// nullptr until something is installed. isDefault() lets the program-assembly test list what is still at
// its default.
//
// Process-wide objects: this slot for an interface that a layer above provides; otherwise a function-local
// base::NoDestructor (see platform/base/NoDestructor.h). Thread-safe.

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <type_traits>

template <class Interface> class KCHookSlot {
public:
    // nullptr puts the default back.
    static void install(std::shared_ptr<Interface> hook) {
        Slot& slot = storage();
        std::lock_guard lock(slot.mutex);
        slot.hook = std::move(hook);
    }
    // The installed implementation; nullptr while none is.
    static std::shared_ptr<Interface> current() {
        Slot& slot = storage();
        std::lock_guard lock(slot.mutex);
        return slot.hook;
    }
    // The installed implementation, else the default (nullptr for an abstract interface).
    static std::shared_ptr<Interface> get() {
        Slot& slot = storage();
        std::lock_guard lock(slot.mutex);
        if (slot.hook) {
            return slot.hook;
        }
        if constexpr (!std::is_abstract_v<Interface> && std::is_default_constructible_v<Interface>) {
            if (!slot.fallback) {
                slot.fallback = std::make_shared<Interface>();
            }
            return slot.fallback;
        } else {
            return nullptr;
        }
    }
    static bool isDefault() { return current() == nullptr; }

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<Interface> hook;
        std::shared_ptr<Interface> fallback;
    };
    static Slot& storage() {
        static base::NoDestructor<Slot> slot;
        // Tests start again from the default.
        static const base::ResetRegistry::Registration reset(base::ResetRegistry::nameOf<Interface>(),
                                                             [] { install(nullptr); });
        return *slot;
    }
};

// A slot by name (its interface's, which is also its reset's name in the registry), in the lists of slots that a
// layer offers: the program-assembly test asks which still hold their default, and test fixtures put them all back.
struct KCHookSlotEntry {
    std::string_view name;
    bool (*isDefault)();

    template <class Interface> static KCHookSlotEntry of(std::string_view name) {
        return {name, &Interface::isDefault};
    }
};
