#pragma once
// Process-wide objects that keep state from one use to the next (shared managers, caches, installed hooks)
// register here how to return to a fresh state. Test programs reset them all between tests with one call, so
// that no test sees what another left behind, in whatever order the tests run. The running client never
// resets anything.
//
// An object registers once, where it is first made, so a program resets only what it has used. Resets run
// newest first: an object made on top of another is reset before the one beneath it.
//
// add() is thread-safe; resetAll() runs on the main thread while no other thread uses the objects.

#include "platform/base/SequenceChecker.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

class ResetRegistry {
public:
    // The registry of the process's objects.
    static ResetRegistry& sharedInstance();

    // A second registration under a name already present is ignored.
    void add(std::string_view name, std::function<void()> reset);
    // Calls every reset, newest first. A reset may make (and so register) another object; that one is reset
    // from the next call on.
    void resetAll();
    // Registered names, oldest first.
    std::vector<std::string> names() const;

    // Registers with the shared registry when constructed: a function-local static beside the object's own,
    // so that it runs once, on the object's first use.
    struct Registration {
        Registration(std::string_view name, std::function<void()> reset) {
            sharedInstance().add(name, std::move(reset));
        }
    };

private:
    struct Entry {
        std::string name;
        std::function<void()> reset;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    SequenceChecker sequence_; // resetAll's
};

} // namespace base
