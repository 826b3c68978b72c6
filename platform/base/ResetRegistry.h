#pragma once
// Process-wide objects that keep state from one use to the next (shared managers, caches, installed hooks)
// register here how to return to a fresh state. Test programs reset them all between tests with one call, so
// that no test sees what another left behind, in whatever order the tests run. The running client never
// resets anything.
//
// An object registers once, where it is first made, so a program resets only what it has used. Resets run
// newest first: an object made on top of another is reset before the one beneath it.
//
// An object registers under its qualified class name (nameOf), so a test can restart that one object mid-test
// (a new start of the client) by the same reset that runs between tests.
//
// add() is thread-safe; resetAll() and reset() run on the main thread while no other thread uses the objects.

#include "platform/base/SequenceChecker.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <typeinfo>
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
    // Calls the reset registered under `name` alone; false when nothing registered under it.
    bool reset(std::string_view name);
    // Registered names, oldest first.
    std::vector<std::string> names() const;

    // The name an object of type T registers under: its qualified class name ("ui::Application").
    template <class T> static std::string nameOf() { return demangled(typeid(T).name()); }

    // Registers with the shared registry when constructed: a function-local static beside the object's own,
    // so that it runs once, on the object's first use.
    struct Registration {
        Registration(std::string_view name, std::function<void()> reset) {
            sharedInstance().add(name, std::move(reset));
        }
    };

private:
    static std::string demangled(const char* name);

    struct Entry {
        std::string name;
        std::function<void()> reset;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    SequenceChecker sequence_; // resetAll's
};

} // namespace base
